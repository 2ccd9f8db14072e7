#pragma once

#include <cstddef>
#include <string>

// A frame or buffer as records show it: its bytes up to, not including, the
// first zero byte, and never beyond nMax. A login request shows only its first
// 12 bytes (header and the first field), so that no record carries its
// credentials.
std::string FrameText(const unsigned char* pBuf, size_t nMax);
