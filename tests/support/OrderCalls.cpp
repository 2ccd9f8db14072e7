#include "tests/support/OrderCalls.h"

#include <chrono>

#include "session/Settings.h"
#include "tests/support/TestPki.h"
#include "tests/support/TlsTestPeer.h"

namespace zqtest {

std::vector<int> Slots(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> v;
    for (const auto& run : runs)
        for (int n = run.first; n <= run.second; ++n) v.push_back(n);
    return v;
}

void PrepareToConnect() {
    TestPki::Get().TrustTestCa();
    zq::g_nRecvTimeoutMs = 200;
    zq::g_nSendTimeoutMs = 500;
}

void ConnectToPeer(CZQClient* pClient, TlsTestPeer& peer) {
    EXPECT_EQ(ProxyConnect(pClient, "127.0.0.1", peer.PortText().c_str()), 0);
    EXPECT_TRUE(peer.WaitForFrames(1, std::chrono::seconds(5)));
}

std::vector<std::string> RequestFrames(TlsTestPeer& peer) {
    std::vector<std::string> v;
    for (const PeerFrame& f : peer.Frames())
        if (f.uType != '0' && f.uType != '1') v.push_back(f.strFrame);
    return v;
}

}  // namespace zqtest
