// What the process's heaps hold, for tests that bound what a repeated piece of
// work leaves behind.
#pragma once

#include <cstddef>

namespace zqtest {

// The bytes of every block in use on the process's heaps (the system's heap
// walk on Windows); false where it is not measured. Linux is not: its shared
// OpenSSL frees each thread's state as the thread ends.
bool HeapBytesInUse(size_t& nBytes);
// The same once two walks 50 ms apart agree (at most 2 seconds): a thread that
// has signalled the end of its work is still exiting, and what the system keeps
// for it is freed a moment later.
bool SettledHeapBytesInUse(size_t& nBytes);

}  // namespace zqtest
