// The process's file descriptors, for tests that check that a failure leaves
// nothing open, and for making the next socket fail.
#pragma once

#include <sys/resource.h>

namespace zqtest {

int OpenDescriptorCount();

// While it lives the process cannot open another descriptor: the soft limit on
// open files is lowered to the lowest free descriptor number, so the next one
// fails with EMFILE.
class DescriptorsExhausted {
public:
    DescriptorsExhausted();
    ~DescriptorsExhausted();
    DescriptorsExhausted(const DescriptorsExhausted&) = delete;
    DescriptorsExhausted& operator=(const DescriptorsExhausted&) = delete;

private:
    rlimit m_stSaved{};
};

}  // namespace zqtest
