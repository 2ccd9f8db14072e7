// The seams that tests replace, the same on both sides.
#include "platform/Platform.h"

#include <atomic>
#include <ctime>

#include "platform/PlatformSides.h"

namespace plat {

namespace {
std::atomic<NameLookup> g_pfnLookup{nullptr};
std::atomic<AdapterSource> g_pfnAdapters{nullptr};
std::atomic<HostNameSource> g_pfnHostName{nullptr};
std::atomic<WallClockSource> g_pfnWallClock{nullptr};
}  // namespace

bool LookupIPv4(const std::string& strName, std::vector<uint32_t>& vAddrs) {
    NameLookup pfn = g_pfnLookup.load();
    if (pfn != nullptr) return pfn(strName, vAddrs);
    // Windows refuses a name lookup before any start of its sockets, and a host
    // may probe before InitialGlobal. Never cleaned up, like a probe's start:
    // another thread may be in a socket call that relies on it.
    WSAStartup(0x0202);
    return SystemLookupIPv4(strName, vAddrs);
}

void SetNameLookup(NameLookup pfnLookup) { g_pfnLookup.store(pfnLookup); }

int GetAdapters(std::vector<Adapter>& vAdapters) {
    AdapterSource pfn = g_pfnAdapters.load();
    return pfn ? pfn(vAdapters) : SystemAdapters(vAdapters);
}

void SetAdapterSource(AdapterSource pfnSource) { g_pfnAdapters.store(pfnSource); }

int GetHostName(char* pszBuf, size_t nLen) {
    HostNameSource pfn = g_pfnHostName.load();
    return pfn ? pfn(pszBuf, nLen) : SystemHostName(pszBuf, nLen);
}

void SetHostNameSource(HostNameSource pfnSource) { g_pfnHostName.store(pfnSource); }

int64_t WallClockSeconds() {
    WallClockSource pfn = g_pfnWallClock.load();
    return pfn ? pfn() : static_cast<int64_t>(std::time(nullptr));
}

void SetWallClockSource(WallClockSource pfnSource) { g_pfnWallClock.store(pfnSource); }

}  // namespace plat
