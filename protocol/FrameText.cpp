#include "protocol/FrameText.h"

#include <cstring>

#include "protocol/FrameTypes.h"

namespace {

constexpr size_t kLoginShownBytes = 12;

bool IsLoginRequest(const unsigned char* pBuf, size_t nMax) {
    if (nMax < 2 || pBuf[0] != kEsc) return false;
    return pBuf[1] == 0x20 || pBuf[1] == 0x22 || pBuf[1] == 0x24;
}

}  // namespace

std::string FrameText(const unsigned char* pBuf, size_t nMax) {
    if (IsLoginRequest(pBuf, nMax) && nMax > kLoginShownBytes) nMax = kLoginShownBytes;
    const void* pZero = std::memchr(pBuf, 0, nMax);
    const size_t nLen = pZero ? static_cast<const unsigned char*>(pZero) - pBuf : nMax;
    return std::string(reinterpret_cast<const char*>(pBuf), nLen);
}
