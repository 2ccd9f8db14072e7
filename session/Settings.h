// Library settings. The shipped values are the system's own; tests may shorten
// the time limits so that they do not wait for real heartbeats.
#pragma once

#include <atomic>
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

// A server text that contains this suffix is taken as a host name and looked
// up. Compiled in from the build setting ZQ_HOST_NAME_SUFFIX.
std::string HostNameSuffix();
void SetHostNameSuffix(const std::string& strSuffix);  // tests

}  // namespace zq
