#pragma once

#include <string>

// A copy of the text without leading and trailing form feed, vertical tab,
// carriage return, tab, line feed and blank. Every other byte is kept.
std::string Trim(const char* pszText);
inline std::string Trim(const std::string& strText) { return Trim(strText.c_str()); }
