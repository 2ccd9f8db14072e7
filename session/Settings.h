// Library settings. The shipped values are the system's own; tests may shorten
// the time limits so that they do not wait for real heartbeats.
#pragma once

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zq {

inline constexpr const char* kLibVersion = "1.0.7";

// Receive time-out of the client's socket; the heartbeat clock ticks on it.
inline std::atomic<int> g_nRecvTimeoutMs{5000};
// Bound on each write attempt: a proxy that stops reading takes the client
// offline after this long instead of holding a host thread.
inline std::atomic<int> g_nSendTimeoutMs{5000};
// A good header read triggers a heartbeat request when more than this many
// whole seconds have passed since the last request with no answer since.
inline std::atomic<int> g_nHeartbeatIdleSeconds{5};

// Tests: when above zero, the Nth thread start from now on fails (1 = the next).
inline std::atomic<int> g_nFailThreadStart{0};
inline bool ThreadStartFails() {
    int n = g_nFailThreadStart.load();
    while (n > 0 && !g_nFailThreadStart.compare_exchange_weak(n, n - 1)) {
    }
    return n == 1;
}

// Tests: run on the connecting host thread after a completed handshake, before
// the link is handed to the client; null runs nothing.
inline std::atomic<void (*)()> g_pfnAfterHandshake{nullptr};

// Tests: the next client thread of this name (RecvThread, DispatchThread or
// OfflineProbeThread) throws std::runtime_error("injected fault") as it begins
// its work; null throws nothing.
inline std::atomic<const char*> g_pszThrowInThread{nullptr};
inline void ThrowIfInjected(const char* pszThread) {
    const char* psz = g_pszThrowInThread.load();
    if (psz != nullptr && std::strcmp(psz, pszThread) == 0 &&
        g_pszThrowInThread.compare_exchange_strong(psz, nullptr))
        throw std::runtime_error("injected fault");
}

// A server text that contains this suffix is taken as a host name and looked
// up. Compiled in from the build setting ZQ_HOST_NAME_SUFFIX.
std::string HostNameSuffix();
void SetHostNameSuffix(const std::string& strSuffix);  // tests

}  // namespace zq
