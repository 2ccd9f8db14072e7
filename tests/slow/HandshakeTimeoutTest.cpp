// A server that accepts TCP and never answers the handshake, at the shipped
// receive time-out.
#include <gtest/gtest.h>

#include <chrono>

#include "Windows/SocketClient.h"
#include "session/Settings.h"
#include "tests/support/TlsTestPeer.h"

namespace {

using namespace std::chrono_literals;

TEST(SlowHandshake, SilentServerFailsTheHandshakeAfterFiveSeconds) {
    zqtest::TestPki::Get().TrustTestCa();
    ASSERT_EQ(zq::g_nRecvTimeoutMs.load(), 5000);
    zqtest::TlsTestPeer peer(zqtest::PeerOptions{zqtest::TestCert::Server, false});
    CZQClientSocket client;
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(client.SSLConnect("127.0.0.1", peer.PortText()), 3);
    const auto elapsed = std::chrono::steady_clock::now() - tStart;
    EXPECT_EQ(client.m_strError, "5, SSL_ERROR_SYSCALL");
    EXPECT_TRUE(peer.WaitForClient(0s));
    EXPECT_GE(elapsed, 4990ms);
    EXPECT_LT(elapsed, 6500ms);
    EXPECT_TRUE(peer.WaitForClientGone(2s));
}

}  // namespace
