#include "protocol/Trim.h"

#include <cstring>

namespace {
constexpr char kStripped[] = "\f\v\r\t\n ";
}

std::string Trim(const char* pszText) {
    const std::string strCopy(pszText);
    const size_t nFirst = strCopy.find_first_not_of(kStripped);
    if (nFirst == std::string::npos) return std::string();
    const size_t nLast = strCopy.find_last_not_of(kStripped);
    return strCopy.substr(nFirst, nLast - nFirst + 1);
}
