// A host that returns from main as soon as its disconnect callback runs, while
// the client's offline probe, woken by the same loss, may still be at work.
// Whatever that thread uses must outlive the process's exit; under the
// sanitizers this program fails when it does not. ctest runs it many times.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "ZQProxyLib.h"
#include "tests/support/TestPki.h"
#include "tests/support/TlsTestPeer.h"

namespace {

std::mutex g_mtx;
std::condition_variable g_cv;
bool g_bDisconnected = false;
// Never freed, as such a host leaves them: the peer's destructor would hold
// the exit back until the probe is done.
CZQClient* g_pClient = nullptr;
zqtest::TlsTestPeer* g_pPeer = nullptr;

void ZQ_CALL OnDisconnect(const char*) {
    std::lock_guard<std::mutex> lock(g_mtx);
    g_bDisconnected = true;
    g_cv.notify_all();
}

}  // namespace

int main() {
    using namespace std::chrono_literals;
    // The library starts OpenSSL first, as in a host that uses it only through
    // the library: OpenSSL then stays up to the end of the process for the
    // in-process peer's thread too.
    InitialGlobal();
    zqtest::TestPki::Get().TrustTestCa();
    g_pPeer = new zqtest::TlsTestPeer;
    EventHandlerTable stTable{};
    stTable.ssl_disconnect_event_handler = OnDisconnect;
    if (CreateClientInstance(&stTable, &g_pClient, "exit1") != 0) return 2;
    if (ProxyConnect(g_pClient, "127.0.0.1", g_pPeer->PortText().c_str()) != 0) return 3;
    if (!g_pPeer->WaitForClient(5s)) return 4;
    g_pPeer->Reset();
    std::unique_lock<std::mutex> lock(g_mtx);
    if (!g_cv.wait_for(lock, 10s, [] { return g_bDisconnected; })) {
        std::fputs("no disconnect callback\n", stderr);
        return 5;
    }
    return 0;
}
