// What each side of the platform layer gives the seams of Platform.cpp: the
// system's own name lookup, adapter list and host name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace plat {

bool SystemLookupIPv4(const std::string& strName, std::vector<uint32_t>& vAddrs);
int SystemAdapters(std::vector<Adapter>& vAdapters);
int SystemHostName(char* pszBuf, size_t nLen);

}  // namespace plat
