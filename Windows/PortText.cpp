#include "Windows/PortText.h"

uint16_t PortFromText(const std::string& strPort) {
    // Counted in 16 bits as it is read: atoi itself is undefined past the range
    // of int, where the C libraries of the two targets give different ports.
    const char* p = strPort.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool bNegative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint16_t uValue = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        uValue = static_cast<uint16_t>(uValue * 10u + static_cast<unsigned>(*p - '0'));
    return bNegative ? static_cast<uint16_t>(0u - uValue) : uValue;
}
