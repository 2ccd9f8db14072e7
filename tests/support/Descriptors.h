// The process's descriptors (handles on Windows), for tests that check that a
// failure leaves nothing open, and for making the next socket fail.
#pragma once

#include <cstdint>

namespace zqtest {

// Open file descriptors; on Windows the process's open handles, sockets among them.
int OpenDescriptorCount();

// Linux lowers the limit on open files for a process; Windows has no such limit.
#ifdef _WIN32
inline constexpr bool kCanExhaustDescriptors = false;
#else
inline constexpr bool kCanExhaustDescriptors = true;
#endif

// While it lives the process cannot open another descriptor: the soft limit on
// open files is lowered to the lowest free descriptor number, so the next one
// fails with EMFILE. Only where kCanExhaustDescriptors; elsewhere it throws.
class DescriptorsExhausted {
public:
    DescriptorsExhausted();
    ~DescriptorsExhausted();
    DescriptorsExhausted(const DescriptorsExhausted&) = delete;
    DescriptorsExhausted& operator=(const DescriptorsExhausted&) = delete;

private:
    uint64_t m_uSavedSoft = 0;
    uint64_t m_uSavedHard = 0;
};

}  // namespace zqtest
