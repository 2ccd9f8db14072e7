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

std::string BufferText(const unsigned char* pBuf, size_t nMax) {
    const void* pZero = std::memchr(pBuf, 0, nMax);
    const size_t nLen = pZero ? static_cast<const unsigned char*>(pZero) - pBuf : nMax;
    return std::string(reinterpret_cast<const char*>(pBuf), nLen);
}

std::string SentFrameText(const unsigned char* pFrame, size_t nMax) {
    if (IsLoginRequest(pFrame, nMax) && nMax > kLoginShownBytes) nMax = kLoginShownBytes;
    return BufferText(pFrame, nMax);
}
