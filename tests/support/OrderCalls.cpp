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

void OrderRequestTest::SetUp() {
    RequestTest::SetUp();
    UseIdentity("02:42:AC:11:00:02");
}

void OrderRequestTest::TearDown() {
    // A connected client's threads end only once it is offline.
    if (m_bConnected && m_pClient != nullptr) CloseByInstance(m_pClient);
    RequestTest::TearDown();
    m_pIdentity.reset();
}

void OrderRequestTest::UseIdentity(const std::string& strIdentity) {
    m_pIdentity.reset();  // puts the process's own back first
    m_strIdentity = strIdentity;
    m_pIdentity = std::make_unique<ScopedIdentity>(strIdentity);
}

CZQClient* OrderRequestTest::ConnectedClient(TlsTestPeer& peer) {
    TestPki::Get().TrustTestCa();
    zq::g_nRecvTimeoutMs = 200;
    zq::g_nSendTimeoutMs = 500;
    CZQClient* pClient = FreshClient();
    m_bConnected = true;
    EXPECT_EQ(ProxyConnect(pClient, "127.0.0.1", peer.PortText().c_str()), 0);
    EXPECT_TRUE(peer.WaitForFrames(1, std::chrono::seconds(5)));
    return pClient;
}

std::vector<std::string> OrderRequestTest::RequestFrames(TlsTestPeer& peer) {
    std::vector<std::string> v;
    for (const PeerFrame& f : peer.Frames())
        if (f.uType != '0' && f.uType != '1') v.push_back(f.strFrame);
    return v;
}

}  // namespace zqtest
