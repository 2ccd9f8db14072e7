// The heartbeat loss with the shipped time-outs: about 15 seconds.
#include <gtest/gtest.h>

#include <chrono>

#include "ZQProxyLib.h"
#include "session/ZQClient.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/TlsTestPeer.h"

namespace {

using namespace std::chrono_literals;
using zqtest::CallbackLog;

TEST(HeartbeatRealTime, SilentProxyIsLostAfterThreeReceiveTimeOuts) {
    zqtest::TestPki::Get().TrustTestCa();
    InitialGlobal();
    zqtest::PeerOptions stOptions;
    stOptions.bAnswerHeartbeats = false;
    zqtest::TlsTestPeer peer(stOptions);
    EventHandlerTable stTable = zqtest::RecordingTable();
    CZQClient* p = nullptr;
    ASSERT_EQ(CreateClientInstance(&stTable, &p, "slow"), 0);
    ASSERT_EQ(ProxyConnect(p, "127.0.0.1", peer.PortText().c_str()), 0);
    std::string strBody(872, '\0');
    strBody.replace(0, 3, "000");
    ASSERT_TRUE(peer.SendFrame(0x21, strBody));
    ASSERT_TRUE(CallbackLog::Get().WaitForSlot("login_result_event_handler", 1, 10s));
    const auto tLoggedIn = std::chrono::steady_clock::now();

    ASSERT_TRUE(peer.WaitForFrames(2, 8s)) << "a request after the first time-out";
    const auto tFirst = std::chrono::steady_clock::now() - tLoggedIn;
    EXPECT_GT(tFirst, 4s);
    ASSERT_TRUE(CallbackLog::Get().WaitForSlot("ssl_disconnect_event_handler", 1, 20s));
    const auto tLost = std::chrono::steady_clock::now() - tLoggedIn;
    EXPECT_GT(tLost, 14s);
    EXPECT_LT(tLost, 22s);
    EXPECT_EQ(IsConnect(p), 3);
    EXPECT_TRUE(CallbackLog::Get().WaitForRecord("LibVer=1.0.7, OnHeartbeatLost, ", 5s));
    delete p;  // waits for the client's threads
}

}  // namespace
