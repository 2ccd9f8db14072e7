// One plain TCP probe of a server: no TLS, no time-out of its own, one connect.
#pragma once

#include <string>

#include "platform/Platform.h"

// The outcome text, beginning with strServer and ending with ";". The socket
// made, if any, is left open in nSocketOut (else kInvalidSocket) for the caller
// to close once it has used the outcome. Blocks as long as the name lookup and
// the connect take.
std::string ProbeServer(const std::string& strServer, const std::string& strPort,
                        plat::Socket& nSocketOut);
