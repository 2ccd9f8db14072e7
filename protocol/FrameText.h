#pragma once

#include <cstddef>
#include <string>

// A buffer as records show it: its bytes up to, not including, the first zero
// byte, and never beyond nMax. Received bodies are shown this way.
std::string BufferText(const unsigned char* pBuf, size_t nMax);

// A frame the client sends, as records show it: as BufferText, except that a
// login request shows only its first 12 bytes (header and the first field), so
// that no record carries its credentials.
std::string SentFrameText(const unsigned char* pFrame, size_t nMax);
