// Runs a function on a thread of its own with a stack of a given size, for
// tests that a call needs no more stack than a host's thread may have.
// std::thread cannot choose its stack size.
#pragma once

#include <cstddef>
#include <functional>

namespace zqtest {

// Starts the thread, waits for it to end, and rethrows on the calling thread
// whatever fn threw. Throws std::runtime_error when the thread cannot start.
void RunOnSmallStack(size_t nStackBytes, const std::function<void()>& fn);

}  // namespace zqtest
