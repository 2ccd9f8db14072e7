#include "tests/support/HeapUsage.h"

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace zqtest {

bool HeapBytesInUse(size_t& nBytes) {
    nBytes = 0;
#ifdef _WIN32
    // Room for heaps made meanwhile; made before the walk, which must not allocate.
    std::vector<HANDLE> vHeaps(::GetProcessHeaps(0, nullptr) + 16);
    const DWORD dwHeaps = ::GetProcessHeaps(static_cast<DWORD>(vHeaps.size()), vHeaps.data());
    if (dwHeaps == 0 || dwHeaps > vHeaps.size()) return false;
    for (DWORD i = 0; i < dwHeaps; ++i) {
        if (!::HeapLock(vHeaps[i])) continue;
        PROCESS_HEAP_ENTRY stEntry{};
        while (::HeapWalk(vHeaps[i], &stEntry))
            if ((stEntry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) nBytes += stEntry.cbData;
        ::HeapUnlock(vHeaps[i]);
    }
    return true;
#else
    return false;
#endif
}

bool SettledHeapBytesInUse(size_t& nBytes) {
    if (!HeapBytesInUse(nBytes)) return false;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        size_t nNext = 0;
        if (!HeapBytesInUse(nNext)) return false;
        if (nNext == nBytes) return true;
        nBytes = nNext;
    }
    return true;
}

}  // namespace zqtest
