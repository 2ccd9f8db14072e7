// A connected client against the TLS test peer, through the C interface.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "ZQProxyLib.h"
#include "session/Registry.h"
#include "session/Settings.h"
#include "session/ZQClient.h"
#include "platform/Platform.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/TestSockets.h"
#include "tests/support/TestSystem.h"
#include "tests/support/TlsTestPeer.h"

namespace {

using namespace std::chrono_literals;
using zqtest::Callback;
using zqtest::CallbackLog;
using zqtest::PeerOptions;
using zqtest::ResultBody;
using zqtest::TlsTestPeer;

constexpr int kRecvTimeoutMs = 200;

// A loopback port on which nothing listens.
std::string ClosedPort() {
    uint16_t uPort = 0;
    plat::CloseSocket(zqtest::OpenLoopbackSocket(false, uPort));
    return std::to_string(uPort);
}

// A frame of the stock order's type and length, every text byte cFill.
std::vector<unsigned char> StockSizedFrame(char cFill) {
    std::vector<unsigned char> vFrame(3668, static_cast<unsigned char>(cFill));
    vFrame[0] = 0x1B;
    vFrame[1] = 0x01;
    return vFrame;
}

std::vector<std::string> Lines(const std::vector<Callback>& v) {
    std::vector<std::string> vOut;
    for (const auto& c : v)
        if (c.strSlot == "record_event_handler") vOut.push_back(c.vArgs[1]);
    return vOut;
}

class Connected : public ::testing::Test {
protected:
    void SetUp() override {
        zqtest::TestPki::Get().TrustTestCa();
        zq::g_nRecvTimeoutMs = kRecvTimeoutMs;
        zq::g_nSendTimeoutMs = 500;
        InitialGlobal();
        CallbackLog::Get().Clear();
    }
    void TearDown() override {
        for (CZQClient* p : m_vClients) {
            CloseByInstance(p);
            delete p;  // waits for the client's threads
        }
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        g_setLoginID.clear();
    }
    CZQClient* NewClient(const char* pszID = "u1") {
        CZQClient* p = nullptr;
        EXPECT_EQ(CreateClientInstance(&m_stTable, &p, pszID), 0);
        m_vClients.push_back(p);
        return p;
    }
    CZQClient* ConnectTo(TlsTestPeer& peer, const char* pszID = "u1") {
        CZQClient* p = NewClient(pszID);
        EXPECT_EQ(ProxyConnect(p, "127.0.0.1", peer.PortText().c_str()), 0);
        EXPECT_TRUE(peer.WaitForClient(5s));
        return p;
    }
    void LogIn(TlsTestPeer& peer, CZQClient* p) {
        ASSERT_TRUE(peer.SendFrame(0x21, ResultBody("000", "TOKEN")));
        ASSERT_TRUE(CallbackLog::Get().WaitForSlot("login_result_event_handler", 1, 5s));
        ASSERT_EQ(IsConnect(p), 2);
    }
    bool WaitForDisconnect(std::chrono::milliseconds timeout) {
        return CallbackLog::Get().WaitForSlot("ssl_disconnect_event_handler", 1, timeout);
    }

    EventHandlerTable m_stTable = zqtest::RecordingTable();
    std::vector<CZQClient*> m_vClients;
};

TEST_F(Connected, ConnectRegistersAndSendsAHeartbeatRequestFirst) {
    TlsTestPeer peer;
    CZQClient* p = ConnectTo(peer);
    EXPECT_EQ(IsConnect(p), 1);
    ASSERT_TRUE(peer.WaitForFrames(1, 5s));
    EXPECT_EQ(peer.Frames()[0].strFrame, "\x1B" "0HTBT");
    EXPECT_EQ(p->m_strServer, "127.0.0.1");
    std::lock_guard<std::mutex> lock(g_mtxLoginID);
    EXPECT_EQ(g_setLoginID.count("U1"), 1u);
}

TEST_F(Connected, RefusedConnectIsRecordedAndLeavesAnotherClientsRegistration) {
    CZQClient* p = NewClient();
    {
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        RegisterLoginID("U1", nullptr);  // as if another client of U1 were connected
    }
    EXPECT_EQ(ProxyConnect(p, "127.0.0.1", ClosedPort().c_str()), 2);
    const auto v = CallbackLog::Get().Of("record_event_handler");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].vArgs, (std::vector<std::string>{
                              "2", "LibVer=1.0.7, GetLastError(ProxyConnect)=10061, WSAECONNREFUSED"}));
    EXPECT_EQ(IsConnect(p), 0);
    {
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        EXPECT_TRUE(IsRegisteredBy("U1", nullptr)) << "the other client's entry stays";
        UnregisterLoginID("U1", nullptr);
    }
    p->RecordEvent("2", true, "after a failed connect");
    EXPECT_EQ(CallbackLog::Get().Of("record_event_handler").size(), 1u);

    TlsTestPeer peer;  // a later connect of the same client works and reopens records
    EXPECT_EQ(ProxyConnect(p, "127.0.0.1", peer.PortText().c_str()), 0);
    EXPECT_FALSE(p->m_bGoingDisconnect.load());
}

// Two clients of one user, made before either connected.
TEST_F(Connected, EachClientOfAUserOwnsItsRegistration) {
    TlsTestPeer peer;
    {
        SCOPED_TRACE("the second's connect fails");
        CZQClient* pA = NewClient("pair");
        CZQClient* pB = NewClient("pair");
        ASSERT_EQ(ProxyConnect(pA, "127.0.0.1", peer.PortText().c_str()), 0);
        ASSERT_TRUE(peer.WaitForClient(5s));
        LogIn(peer, pA);
        EXPECT_EQ(ProxyConnect(pB, "127.0.0.1", ClosedPort().c_str()), 2);
        CZQClient* pThird = nullptr;
        EXPECT_EQ(CreateClientInstance(&m_stTable, &pThird, "pair"), 2) << "the first is connected";
        EXPECT_EQ(CloseByInstance(pA), 1);
        EXPECT_TRUE(CallbackLog::Get().WaitForSlot("ssl_disconnect_event_handler", 1, 5s))
            << "the host hears of the first's end";
        ASSERT_TRUE(peer.WaitForClientGone(5s));
    }
    {
        SCOPED_TRACE("both connect");
        CallbackLog::Get().Clear();
        CZQClient* pA = NewClient("duo");
        CZQClient* pB = NewClient("duo");
        ASSERT_EQ(ProxyConnect(pA, "127.0.0.1", peer.PortText().c_str()), 0);
        TlsTestPeer peerB;
        ASSERT_EQ(ProxyConnect(pB, "127.0.0.1", peerB.PortText().c_str()), 0);
        ASSERT_TRUE(peerB.WaitForClient(5s));
        CZQClient* pThird = nullptr;
        EXPECT_EQ(CreateClientInstance(&m_stTable, &pThird, "duo"), 2);
        EXPECT_EQ(CloseByInstance(pA), 1);
        ASSERT_TRUE(CallbackLog::Get().WaitForSlot("ssl_disconnect_event_handler", 1, 5s));
        EXPECT_EQ(CreateClientInstance(&m_stTable, &pThird, "duo"), 2) << "the second is connected";
        EXPECT_EQ(CloseByInstance(pB), 1);
        EXPECT_TRUE(CallbackLog::Get().WaitForSlot("ssl_disconnect_event_handler", 2, 5s))
            << "each client gets its own callback";
        EXPECT_EQ(CreateClientInstance(&m_stTable, &pThird, "duo"), 0);
        m_vClients.push_back(pThird);
    }
}

// A wake that no close raised: the reader goes on waiting, without spinning.
TEST_F(Connected, AStrayWakeChangesNothing) {
    zq::g_nRecvTimeoutMs = 5000;
    TlsTestPeer peer;
    CZQClient* p = ConnectTo(peer);
    ASSERT_TRUE(peer.WaitForFrames(1, 5s));
    for (bool bLoggedIn : {false, true}) {
        SCOPED_TRACE(bLoggedIn ? "logged in" : "connected");
        if (bLoggedIn) LogIn(peer, p);
        std::this_thread::sleep_for(50ms);  // the reader waits for a header
        const auto tCpu = zqtest::ProcessCpuTime();
        p->m_stWake.Raise();
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(IsConnect(p), bLoggedIn ? 2 : 1);
        EXPECT_LT((zqtest::ProcessCpuTime() - tCpu).count(), 150) << "ms of processor time";
        ASSERT_TRUE(peer.SendFrame(0x12, "000"));
        EXPECT_TRUE(CallbackLog::Get().WaitForSlot("oversea_stock_reply_event_handler",
                                                   bLoggedIn ? 2 : 1, 5s))
            << "frames still arrive";
    }
    EXPECT_TRUE(CallbackLog::Get().Of("ssl_disconnect_event_handler").empty());
}

TEST_F(Connected, ProxyConnectRefusesWhatItCannotDo) {
    TlsTestPeer peer;
    const std::string strPort = peer.PortText();
    EXPECT_EQ(ProxyConnect(nullptr, "127.0.0.1", strPort.c_str()), 8);
    CZQClient* p = NewClient();
    EXPECT_EQ(ProxyConnect(p, nullptr, strPort.c_str()), 13);
    EXPECT_EQ(ProxyConnect(p, "127.0.0.1", nullptr), 13);
    ASSERT_EQ(ProxyConnect(p, "127.0.0.1", strPort.c_str()), 0);
    EXPECT_EQ(ProxyConnect(p, "127.0.0.1", strPort.c_str()), 12);
    EXPECT_EQ(CloseByInstance(p), 1);
    EXPECT_EQ(ProxyConnect(p, "127.0.0.1", strPort.c_str()), 12);
    EXPECT_EQ(IsConnect(p), 3);
    // The peer counts a client once its side of the handshake is done, which
    // may come after ProxyConnect has returned.
    EXPECT_TRUE(peer.WaitForClient(5s));
    EXPECT_EQ(peer.ClientCount(), 1);
}

TEST_F(Connected, ThreadsThatCannotStartLeaveNothingConnected) {
    TlsTestPeer peer;
    CZQClient* p = NewClient();
    zq::g_nFailThreadStart = 2;  // the dispatcher
    EXPECT_EQ(ProxyConnect(p, "127.0.0.1", peer.PortText().c_str()), 14);
    EXPECT_EQ(IsConnect(p), 3);
    EXPECT_TRUE(peer.WaitForClientGone(5s));
    std::lock_guard<std::mutex> lock(g_mtxLoginID);
    EXPECT_EQ(g_setLoginID.count("U1"), 0u);
}

TEST_F(Connected, HeartbeatsBothWays) {
    PeerOptions stOptions;
    stOptions.bAnswerHeartbeats = false;
    TlsTestPeer peer(stOptions);
    ConnectTo(peer);
    ASSERT_TRUE(peer.WaitForFrames(1, 5s));
    ASSERT_TRUE(peer.SendFrame('0', "HTBT"));
    ASSERT_TRUE(peer.WaitForFrames(2, 5s));
    ASSERT_TRUE(peer.SendFrame('1', "HTBR"));
    ASSERT_TRUE(CallbackLog::Get().WaitForSlot("heartbeat_event_handler", 3, 5s));
    std::this_thread::sleep_for(100ms);
    const auto vFrames = peer.Frames();
    ASSERT_EQ(vFrames.size(), 2u) << "exactly one answer";
    EXPECT_EQ(vFrames[1].strFrame, "\x1B" "1HTBR");
    const auto vBeats = CallbackLog::Get().Of("heartbeat_event_handler");
    ASSERT_EQ(vBeats.size(), 3u);
    EXPECT_EQ(vBeats[0].vArgs, (std::vector<std::string>{"0", "\x1B" "0HTBT"}));
    EXPECT_EQ(vBeats[1].vArgs, (std::vector<std::string>{"0", "\x1B" "1HTBR"}));
    EXPECT_EQ(vBeats[2].vArgs, (std::vector<std::string>{"1", "HTBR"}));
}

TEST_F(Connected, SilentPeerAfterLoginIsDeclaredLostOnTheThirdTrigger) {
    PeerOptions stOptions;
    stOptions.bAnswerHeartbeats = false;
    TlsTestPeer peer(stOptions);
    CZQClient* p = ConnectTo(peer);
    LogIn(peer, p);
    ASSERT_TRUE(WaitForDisconnect(10 * kRecvTimeoutMs * 1ms));
    EXPECT_EQ(IsConnect(p), 3);
    size_t nRequests = 0;
    for (const auto& f : peer.Frames()) nRequests += f.strFrame == "\x1B" "0HTBT";
    EXPECT_EQ(nRequests, 3u) << "the connect's request and one per unanswered trigger";
    const std::string strProbe =
        "LibVer=1.0.7, OnHeartbeatLost, 127.0.0.1:" + peer.PortText() + ", Socket connect success;";
    ASSERT_TRUE(CallbackLog::Get().WaitForRecord("OnHeartbeatLost", 5s));
    const auto vProbe = CallbackLog::Get().RecordsContaining("OnHeartbeatLost");
    ASSERT_EQ(vProbe.size(), 1u);
    EXPECT_EQ(vProbe[0].vArgs, (std::vector<std::string>{"0", strProbe}));
    EXPECT_EQ(CallbackLog::Get().Of("ssl_disconnect_event_handler").size(), 1u);
}

TEST_F(Connected, ResultsReachTheirCallbacks) {
    TlsTestPeer peer;
    CZQClient* p = ConnectTo(peer);
    struct Case {
        unsigned char uType;
        std::string strBody;
        const char* pszSlot;
        int nResult;
        const char* pszToken;  // null for the session slot
        int nStatus;
    };
    const Case kCases[] = {
        {0x21, ResultBody("600", "NOPE"), "login_result_event_handler", 2, "", 1},
        {0x21, ResultBody("000", "TOK1"), "login_result_event_handler", 0, "TOK1", 2},
        {0x21, ResultBody("603", "NOPE"), "login_result_event_handler", 4, "TOK1", 2},
        {0x23, ResultBody("000").substr(0, 772), "session_result_event_handler", 0, nullptr, 2},
        {0x23, ResultBody("102").substr(0, 772), "session_result_event_handler", 3, nullptr, 2},
        {0x25, ResultBody("002", "TOK2"), "token_result_event_handler", 0, "TOK2", 2},
        {0x25, ResultBody("500", "NOPE"), "token_result_event_handler", 4, "TOK2", 2},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        ASSERT_TRUE(peer.SendFrame(c.uType, c.strBody));
        ASSERT_TRUE(CallbackLog::Get().WaitFor(
            [&](auto& v) {
                size_t n = 0;
                for (auto& cb : v) n += cb.strSlot.find("result_event_handler") != std::string::npos &&
                                        cb.strSlot != "record_switch_result_event_handler";
                return n > i;
            },
            5s));
        std::vector<Callback> vResults;
        for (auto& cb : CallbackLog::Get().All())
            if (cb.strSlot == c.pszSlot) vResults.push_back(cb);
        ASSERT_FALSE(vResults.empty());
        EXPECT_EQ(vResults.back().nResult, c.nResult) << i;
        if (c.pszToken) {
            EXPECT_EQ(vResults.back().vArgs, std::vector<std::string>{c.pszToken}) << i;
        }
        EXPECT_EQ(IsConnect(p), c.nStatus) << i;
    }
}

TEST_F(Connected, RepliesArriveWhole) {
    TlsTestPeer peer;
    ConnectTo(peer);
    std::string strBody(912, '\0');
    strBody.replace(0, 4, "0042");
    strBody.replace(4, 512, std::string(512, 'M'));
    strBody.replace(516, 5, "TEXTA");
    strBody.replace(656, 1, "D");
    strBody.replace(657, 8, "EEEEEEEE");
    const unsigned char kTypes[] = {0x02, 0x04, 0x06, 0x08, 0x10, 0x12, 0x14, 0x51};
    for (unsigned char u : kTypes) ASSERT_TRUE(peer.SendFrame(u, strBody));
    ASSERT_TRUE(CallbackLog::Get().WaitFor(
        [](auto& v) {
            size_t n = 0;
            for (auto& cb : v) n += cb.strSlot.find("reply_event_handler") != std::string::npos;
            return n >= 8;
        },
        5s));
    std::vector<Callback> v;
    for (auto& cb : CallbackLog::Get().All())
        if (cb.strSlot.find("reply_event_handler") != std::string::npos) v.push_back(cb);
    const char* kSlots[] = {"stock_reply_event_handler",           "stock_reply_event_handler",
                            "futures_reply_event_handler",         "futures_reply_event_handler",
                            "oversea_futures_reply_event_handler", "oversea_stock_reply_event_handler",
                            "oversea_bond_reply_event_handler",    "split_reply_event_handler"};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(v[i].strSlot, kSlots[i]);
        ASSERT_GE(v[i].vArgs.size(), 5u);
        EXPECT_EQ(v[i].vArgs[0], "0042");
        EXPECT_EQ(v[i].vArgs[1], std::string(512, 'M'));
        EXPECT_EQ(v[i].vArgs[2], "TEXTA");
    }
    EXPECT_EQ(v[0].vArgs[5], "D");
    EXPECT_EQ(v[1].vArgs[6], "EEEEEEEE");
}

TEST_F(Connected, GoingDisconnectClosesRecordDelivery) {
    struct Case {
        bool bSwitchOn;
        std::string strReason;
        bool bNoticeRecordSeen;
    };
    // Switch on: records already flowed, so the notice's own record stays back.
    // Switch off: nothing went out before, so the notice's record is the last.
    const Case kCases[] = {{true, "R", false}, {false, std::string(1, '\0'), true}};
    for (const auto& c : kCases) {
        CallbackLog::Get().Clear();
        TlsTestPeer peer;
        CZQClient* p = ConnectTo(peer, c.bSwitchOn ? "on" : "off");
        if (c.bSwitchOn) {
            ASSERT_EQ(SetRecordSwitch(p, "1"), 0);
        }
        ASSERT_TRUE(peer.WaitForFrames(1, 5s));
        ASSERT_TRUE(peer.SendFrame('2', c.strReason));
        ASSERT_TRUE(CallbackLog::Get().WaitForSlot("going_disconnect_event_handler", 1, 5s));
        EXPECT_EQ(CallbackLog::Get().Of("going_disconnect_event_handler")[0].vArgs,
                  std::vector<std::string>{c.strReason == std::string(1, '\0') ? "" : c.strReason});
        peer.Close();
        ASSERT_TRUE(WaitForDisconnect(5s));
        std::this_thread::sleep_for(4 * kRecvTimeoutMs * 1ms);  // room for a probe record
        EXPECT_EQ(CallbackLog::Get().RecordsContaining("GoingDisconnectEvent[").size(),
                  c.bNoticeRecordSeen ? 1u : 0u);
        EXPECT_TRUE(CallbackLog::Get().RecordsContaining("Server Disconnected").empty())
            << "no record after the notice";
    }
}

TEST_F(Connected, PeerCloseIsDetectedAndProbed) {
    TlsTestPeer peer;
    CZQClient* p = ConnectTo(peer);
    ASSERT_TRUE(peer.WaitForFrames(1, 5s));
    peer.Close();
    ASSERT_TRUE(WaitForDisconnect(5s));
    EXPECT_EQ(IsConnect(p), 3);
    ASSERT_TRUE(CallbackLog::Get().WaitForRecord("Server Disconnected", 5s));
    const auto v = CallbackLog::Get().RecordsContaining("Server Disconnected");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].vArgs, (std::vector<std::string>{
                              "0", "LibVer=1.0.7, SSLRecvAllSetTime_Server Disconnected, 127.0.0.1:" +
                                       peer.PortText() + ", Socket connect success;"}));
}

TEST_F(Connected, PeerResetBeforeLoginTakesTheClientOffline) {
    if (zqtest::RunningUnderWine())
        GTEST_SKIP() << "Wine reports a reset connection as an orderly close (recv returns 0, "
                        "where Windows fails with WSAECONNRESET), so the reset path cannot be seen";
    TlsTestPeer peer;
    CZQClient* p = ConnectTo(peer);
    ASSERT_TRUE(peer.WaitForFrames(1, 5s));
    const auto tStart = std::chrono::steady_clock::now();
    peer.Reset();
    ASSERT_TRUE(WaitForDisconnect(5s));
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, 2 * kRecvTimeoutMs * 1ms + 1000ms);
    EXPECT_EQ(IsConnect(p), 3);
    ASSERT_TRUE(CallbackLog::Get().WaitForRecord("SSLRecvAllSetTime_SetOffline[U1]", 5s));
}

TEST_F(Connected, PeerThatStopsReadingEndsInOfflineNotAHang) {
    TlsTestPeer peer;
    CZQClient* p = ConnectTo(peer);
    ASSERT_TRUE(peer.WaitForFrames(1, 5s));
    peer.StopReading();
    const std::vector<unsigned char> vFrame = StockSizedFrame('x');
    const auto tStart = std::chrono::steady_clock::now();
    int nSent = 0;
    while (p->SSLSendAll(vFrame.data(), static_cast<int32_t>(vFrame.size()))) {
        ASSERT_LT(++nSent, 100000) << "the buffers never filled";
    }
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, 10s);
    EXPECT_EQ(IsConnect(p), 3);
    ASSERT_TRUE(WaitForDisconnect(5s));
    ASSERT_TRUE(CallbackLog::Get().WaitForRecord("SSLSendAll_SetOffline[U1]", 5s));
}

TEST_F(Connected, HostCloseEndsInTheDisconnectCallbackWithoutAProbe) {
    TlsTestPeer peer;
    CZQClient* p = ConnectTo(peer);
    ASSERT_TRUE(peer.WaitForFrames(1, 5s));
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(CloseByInstance(p), 1);
    ASSERT_TRUE(WaitForDisconnect(5s));
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, kRecvTimeoutMs * 1ms + 1000ms);
    EXPECT_TRUE(peer.WaitForClientGone(5s));
    std::this_thread::sleep_for(3 * kRecvTimeoutMs * 1ms);
    const auto vLines = Lines(CallbackLog::Get().All());
    EXPECT_EQ(vLines, std::vector<std::string>{"LibVer=1.0.7, CloseByInstance."}) << "no probe record";
    std::lock_guard<std::mutex> lock(g_mtxLoginID);
    EXPECT_EQ(g_setLoginID.count("U1"), 0u);
}

TEST_F(Connected, HeadersThatAreNotFramesAreDropped) {
    TlsTestPeer peer;
    ConnectTo(peer);
    ASSERT_TRUE(peer.WaitForFrames(1, 5s));
    // An unknown type is dropped without reading a body; a header whose first
    // byte is not ESC is dropped too. Then a heartbeat answer.
    ASSERT_TRUE(peer.Send(std::string("\x1B\x99", 2) + "XY" + "\x1B" "1HTBR"));
    ASSERT_TRUE(CallbackLog::Get().WaitForSlot("heartbeat_event_handler", 2, 5s));
    EXPECT_EQ(CallbackLog::Get().Of("heartbeat_event_handler")[1].vArgs,
              (std::vector<std::string>{"1", "HTBR"}));
}

TEST_F(Connected, OfflineClientIsFreedOnlyAfterItsThreadsEnd) {
    TlsTestPeer peer;
    CZQClient* pVar = nullptr;
    ASSERT_EQ(CreateClientInstance(&m_stTable, &pVar, "u1"), 0);
    ASSERT_EQ(ProxyConnect(pVar, "127.0.0.1", peer.PortText().c_str()), 0);
    ASSERT_TRUE(peer.WaitForFrames(1, 5s));
    ASSERT_EQ(CloseByInstance(pVar), 1);
    // Straight away: the old client's reader is still inside its read (and U1
    // still registered until its disconnect step, so the new client is U2's).
    ASSERT_EQ(CreateClientInstance(&m_stTable, &pVar, "u2"), 0);
    EXPECT_EQ(CallbackLog::Get().Of("ssl_disconnect_event_handler").size(), 1u)
        << "the old reader finished its disconnect step before the free";
    m_vClients.push_back(pVar);
}

TEST_F(Connected, ConcurrentSendersNeverInterleaveFrames) {
    TlsTestPeer peer;
    CZQClient* p = ConnectTo(peer);
    ASSERT_TRUE(peer.WaitForFrames(1, 5s));
    constexpr int kThreads = 8;
    constexpr int kFramesEach = 25;
    std::atomic<bool> bStreaming{true};
    std::thread replies([&] {
        std::string strBody(912, 'r');
        while (bStreaming) peer.SendFrame(0x12, strBody);
    });
    std::vector<std::thread> vSenders;
    std::atomic<int> nFailed{0};
    for (int t = 0; t < kThreads; ++t) {
        vSenders.emplace_back([&, t] {
            const std::vector<unsigned char> vFrame = StockSizedFrame(static_cast<char>('A' + t));
            for (int i = 0; i < kFramesEach; ++i)
                if (!p->SSLSendAll(vFrame.data(), static_cast<int32_t>(vFrame.size()))) ++nFailed;
        });
    }
    for (auto& t : vSenders) t.join();
    bStreaming = false;
    replies.join();
    EXPECT_EQ(nFailed.load(), 0);
    ASSERT_TRUE(peer.WaitForFrames(1 + kThreads * kFramesEach, 10s));
    EXPECT_TRUE(peer.Unparsed().empty());
    int anCount[kThreads] = {};
    for (const auto& f : peer.Frames()) {
        if (f.uType != 0x01) continue;
        ASSERT_EQ(f.strFrame.size(), 3668u);
        const char c = f.strFrame[2];
        ASSERT_EQ(f.strFrame.find_first_not_of(c, 2), std::string::npos) << "frame mixed with another";
        ++anCount[c - 'A'];
    }
    for (int n : anCount) EXPECT_EQ(n, kFramesEach);
    EXPECT_EQ(IsConnect(p), 1);
}

}  // namespace

namespace {

TEST_F(Connected, WritingToAResetLinkFailsWithoutKillingTheProcess) {
    TlsTestPeer peer;
    CZQClient* p = ConnectTo(peer);
    ASSERT_TRUE(peer.WaitForFrames(1, 5s));
    peer.Reset();
    const std::vector<unsigned char> vFrame = StockSizedFrame('y');
    // The first writes may still land in the socket buffer; one soon fails.
    for (int i = 0; i < 1000 && p->SSLSendAll(vFrame.data(), 3668); ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(IsConnect(p), 3);
    EXPECT_TRUE(WaitForDisconnect(5s));
}

}  // namespace

namespace {

// Texts of a valid password login; #1 fills its 10 bytes and every later text
// is made of 0xA5 bytes, so that a leak of any of them into a record shows.
struct PassLogin {
    std::string strSecret9 = std::string(2750, '\xA5');
    std::string strSecret = std::string(20, '\xA5');
    LoginWithPassRecord stRecord{};
    explicit PassLogin(CZQClient* p) {
        stRecord.pClient = p;
        static const char* const kShort[12] = {"ABCDEFGHIJ", "\xA5", nullptr, nullptr, "\xA5\xA5",
                                               "\xA5",       nullptr, nullptr, nullptr, nullptr,
                                               nullptr,      "\xA5\xA5"};
        for (int i = 0; i < 12; ++i) stRecord.apszText[i] = kShort[i];
        stRecord.apszText[2] = strSecret.c_str();  // #3
        stRecord.apszText[3] = "\xA5\xA5\xA5";     // #4, no rule
        stRecord.apszText[6] = strSecret.c_str();  // #7
        stRecord.apszText[7] = strSecret.c_str();  // #8
        stRecord.apszText[8] = strSecret9.c_str(); // #9
        stRecord.apszText[9] = strSecret.c_str();  // #10
        stRecord.apszText[10] = "\xA5";            // #11, no rule
    }
};

TEST_F(Connected, PasswordLoginOverTheLink) {
    TlsTestPeer peer;
    CZQClient* p = ConnectTo(peer);
    PassLogin stLogin(p);
    ASSERT_EQ(InitializeWithPass(&stLogin.stRecord), 0);
    ASSERT_TRUE(peer.WaitForFrames(2, 5s));
    const auto vFrames = peer.Frames();
    ASSERT_EQ(vFrames[1].uType, 0x20);
    ASSERT_EQ(vFrames[1].strFrame.size(), 3651u);
    EXPECT_EQ(vFrames[1].strFrame.substr(2, 10), "ABCDEFGHIJ");
    EXPECT_EQ(vFrames[1].strFrame.substr(127, 2750), stLogin.strSecret9);
    ASSERT_TRUE(peer.SendFrame(0x21, ResultBody("000", "SESSIONTOKEN")));
    ASSERT_TRUE(CallbackLog::Get().WaitForSlot("login_result_event_handler", 1, 5s));
    const auto v = CallbackLog::Get().Of("login_result_event_handler");
    EXPECT_EQ(v[0].nResult, 0);
    EXPECT_EQ(v[0].vArgs, std::vector<std::string>{"SESSIONTOKEN"});
    EXPECT_EQ(IsConnect(p), 2);

    LoginWithSessionRecord stSession{p, {"ABCDEFGHIJ", "SESSIONTOKEN", "TW"}};
    ASSERT_EQ(UpdateTokenWithSession(&stSession), 0);
    ASSERT_TRUE(peer.WaitForFrames(3, 5s));
    EXPECT_EQ(peer.Frames()[2].strFrame.size(), 371u);
    EXPECT_EQ(peer.Frames()[2].uType, 0x24);
}

// With every record switched on, a login that cannot be written still leaves
// no credential in any record: the send records, the reason of the loss and
// the probe record that carries it.
TEST_F(Connected, LoginCredentialsReachNoRecord) {
    TlsTestPeer peer;
    CZQClient* p = ConnectTo(peer);
    ASSERT_EQ(SetRecordSwitch(p, "1"), 0);
    ASSERT_TRUE(peer.WaitForFrames(1, 5s));
    peer.StopReading();
    PassLogin stLogin(p);
    int nResult = 0;
    for (int i = 0; i < 100000 && (nResult = InitializeWithPass(&stLogin.stRecord)) == 0; ++i) {
    }
    ASSERT_EQ(nResult, 12);
    ASSERT_TRUE(WaitForDisconnect(5s));
    ASSERT_TRUE(CallbackLog::Get().WaitForRecord("SSLSendAll_SetOffline[U1]", 5s));
    const auto vProbe = CallbackLog::Get().RecordsContaining("SSLSendAll_SetOffline[U1]");
    ASSERT_EQ(vProbe.size(), 1u);
    EXPECT_NE(vProbe[0].vArgs[1].find("SendBuf[\x1B ABCDEFGHIJ], Len[3651]"), std::string::npos)
        << vProbe[0].vArgs[1];
    const auto vRecords = CallbackLog::Get().Of("record_event_handler");
    EXPECT_GT(vRecords.size(), 10u);
    for (const auto& c : vRecords) ASSERT_EQ(c.vArgs[1].find('\xA5'), std::string::npos) << c.vArgs[1];
}

}  // namespace

namespace {

// Over a live link only what goes out is cut: a session login leaves its token
// out of the send record, while a reply whose body begins with the same two
// bytes shows whole in the body-read record.
TEST_F(Connected, SentLoginIsCutButAReplyThatLooksLikeOneIsNot) {
    TlsTestPeer peer;
    CZQClient* p = ConnectTo(peer);
    ASSERT_EQ(SetRecordSwitch(p, "1"), 0);
    ASSERT_TRUE(peer.WaitForFrames(1, 5s));
    const std::string strToken(100, '\xA5');
    LoginWithSessionRecord stSession{p, {"ABCDEFGHIJ", strToken.c_str(), "TW"}};
    ASSERT_EQ(InitializeWithSession(&stSession), 0);
    ASSERT_TRUE(peer.WaitForFrames(2, 5s));
    const auto vFrames = peer.Frames();
    ASSERT_EQ(vFrames.back().uType, 0x22);
    EXPECT_NE(vFrames.back().strFrame.find(strToken), std::string::npos) << "the frame goes whole";
    const auto vSent = CallbackLog::Get().RecordsContaining("SSLSendAll[U1]");
    ASSERT_FALSE(vSent.empty());
    EXPECT_EQ(vSent.back().vArgs[1],
              "LibVer=1.0.7, SSLSendAll[U1], SendBuf[\x1B\x22" "ABCDEFGHIJ], Len[371]");

    const std::string strBody = "\x1B\x22" "ABCDEFGHIJ" "KLMNOPQRSTUVWXYZ0123456789ab";
    ASSERT_TRUE(peer.SendFrame(0x02, strBody));
    ASSERT_TRUE(CallbackLog::Get().WaitForRecord("SSLRecvAll[U1], RecvBuf[\x1B\x22", 5s));
    const auto vRecv = CallbackLog::Get().RecordsContaining("SSLRecvAll[U1], RecvBuf[\x1B\x22");
    ASSERT_EQ(vRecv.size(), 1u);
    EXPECT_EQ(vRecv[0].vArgs, (std::vector<std::string>{
                                  "2", "LibVer=1.0.7, SSLRecvAll[U1], RecvBuf[" + strBody +
                                           "], Len[912]"}));
    for (const auto& c : CallbackLog::Get().Of("record_event_handler"))
        EXPECT_EQ(c.vArgs[1].find('\xA5'), std::string::npos) << c.vArgs[1];
}

// While logged in, a reset link is left to the heartbeat clock: its request
// fails to write, and the send failure's reason is what the probe reports.
TEST_F(Connected, PeerResetAfterLoginFailsTheHeartbeatRequest) {
    if (zqtest::RunningUnderWine())
        GTEST_SKIP() << "Wine reports a reset connection as an orderly close (recv returns 0, "
                        "where Windows fails with WSAECONNRESET), so the reset path cannot be seen";
    // A long receive time-out keeps the clock quiet until the reset.
    zq::g_nRecvTimeoutMs = 5000;
    TlsTestPeer peer;
    CZQClient* p = ConnectTo(peer);
    LogIn(peer, p);
    // The connect's request answered: nothing of the link's start comes after the reset.
    ASSERT_TRUE(CallbackLog::Get().WaitForSlot("heartbeat_event_handler", 2, 5s));
    CallbackLog::Get().Clear();
    peer.Reset();
    ASSERT_TRUE(WaitForDisconnect(5s));
    EXPECT_EQ(IsConnect(p), 3);
    ASSERT_TRUE(CallbackLog::Get().WaitForRecord("SSLSendAll_SetOffline[U1]", 5s));

    // The reader's own callbacks, in order; the probe's record runs on its own thread.
    std::vector<std::string> vReader;
    std::vector<Callback> vProbe;
    for (const auto& c : CallbackLog::Get().All()) {
        if (c.strSlot == "record_event_handler" &&
            c.vArgs[1].find("SSLSendAll_SetOffline[U1]") != std::string::npos) {
            vProbe.push_back(c);
            continue;
        }
        std::string strLine = c.strSlot;
        for (const auto& s : c.vArgs) strLine += "|" + s;
        vReader.push_back(strLine);
    }
    EXPECT_EQ(vReader, (std::vector<std::string>{
                           "heartbeat_event_handler|0|\x1B" "0HTBT",
                           "record_event_handler|3|LibVer=1.0.7, OnHeartbeatRequest error",
                           "ssl_disconnect_event_handler"}));
    ASSERT_EQ(vProbe.size(), 1u);
    EXPECT_EQ(vProbe[0].vArgs[0], "1") << "typed after the send";
    // The write on the reset socket fails as a system call (5).
    EXPECT_EQ(vProbe[0].vArgs[1],
              "LibVer=1.0.7, SSLSendAll_SetOffline[U1], SendBuf[\x1B" "0HTBT], Len[6], "
              "SSL_get_error: 5, 127.0.0.1:" + peer.PortText() + ", Socket connect success;");
}

}  // namespace
