#pragma once

#include <cstdint>
#include <string>

// The port of a port text as atoi reads it: leading white space, an optional
// sign, then digits up to the first other character (no digits: 0); the low
// 16 bits of that value, with no range check.
uint16_t PortFromText(const std::string& strPort);
