#pragma once

#include <string>

// The IPv4 address text to connect to for a server text, or the empty text with
// a reason (beginning "6, ") appended to strError. Never throws.
std::string GetIP(std::string strServer, std::string& strError);
