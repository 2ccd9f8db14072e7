#include "session/Settings.h"

#include <mutex>

#ifndef ZQ_HOST_NAME_SUFFIX
#error "ZQ_HOST_NAME_SUFFIX must be defined by the build"
#endif

namespace zq {

namespace {
std::mutex g_mtxSuffix;
std::string& Suffix() {
    static std::string* pSuffix = new std::string(ZQ_HOST_NAME_SUFFIX);
    return *pSuffix;
}
}  // namespace

std::string HostNameSuffix() {
    std::lock_guard<std::mutex> lock(g_mtxSuffix);
    return Suffix();
}

void SetHostNameSuffix(const std::string& strSuffix) {
    std::lock_guard<std::mutex> lock(g_mtxSuffix);
    Suffix() = strSuffix;
}

}  // namespace zq
