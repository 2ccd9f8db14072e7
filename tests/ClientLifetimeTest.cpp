// Who owns a client while it connects, and how its threads end when one of
// them fails: against the TLS test peer, through the C interface.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ZQProxyLib.h"
#include "platform/Platform.h"
#include "session/Registry.h"
#include "session/Settings.h"
#include "session/ZQClient.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/Descriptors.h"
#include "tests/support/TlsTestPeer.h"

namespace {

using namespace std::chrono_literals;
using zqtest::CallbackLog;
using zqtest::TlsTestPeer;

// What the hook between handshake and hand-over works on; the hook is a plain
// function, so it finds the client and the peer's port here.
CZQClient* g_pHooked = nullptr;
std::string g_strHookPort;
std::atomic<int> g_nHookConnect{-100};
std::atomic<int> g_nHookClose{-100};
std::atomic<int> g_nHookRequest{-100};

bool Registered(const std::string& strLoginID) {
    std::lock_guard<std::mutex> lock(g_mtxLoginID);
    return g_setLoginID.count(strLoginID) != 0;
}

class ClientLifetime : public ::testing::Test {
protected:
    void SetUp() override {
        zqtest::TestPki::Get().TrustTestCa();
        zq::g_nRecvTimeoutMs = 200;
        zq::g_nSendTimeoutMs = 500;
        InitialGlobal();
        CallbackLog::Get().Clear();
    }
    void TearDown() override {
        zq::g_pfnAfterHandshake = nullptr;
        zq::g_pszThrowInThread = nullptr;
        for (CZQClient* p : m_vClients) Free(p);
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        g_setLoginID.clear();
    }
    CZQClient* NewClient() {
        CZQClient* p = nullptr;
        EXPECT_EQ(CreateClientInstance(&m_stTable, &p, "u1"), 0);
        m_vClients.push_back(p);
        return p;
    }
    // Closes the client if it is connected and frees it once its threads end.
    static void Free(CZQClient* p) {
        CloseByInstance(p);
        delete p;
    }
    void FreeLast() {
        Free(m_vClients.back());
        m_vClients.pop_back();
    }
    size_t Disconnects() { return CallbackLog::Get().Of("ssl_disconnect_event_handler").size(); }

    EventHandlerTable m_stTable = zqtest::RecordingTable();
    std::vector<CZQClient*> m_vClients;
};

TEST_F(ClientLifetime, ASecondConnectWhileTheFirstRunsIsRefusedAndConnectsNothing) {
    // Counted before the client, which holds a descriptor of its own until freed.
    const int nDescriptors = zqtest::OpenDescriptorCount();
    CZQClient* p = NewClient();
    {
        TlsTestPeer peer;
        g_pHooked = p;
        g_strHookPort = peer.PortText();
        zq::g_pfnAfterHandshake = [] {
            zq::g_pfnAfterHandshake = nullptr;  // once: the second connect must not get here
            // Another host thread, while the first connect holds the client.
            std::thread([] {
                g_nHookConnect = ProxyConnect(g_pHooked, "127.0.0.1", g_strHookPort.c_str());
            }).join();
        };
        ASSERT_EQ(ProxyConnect(p, "127.0.0.1", peer.PortText().c_str()), 0);
        EXPECT_EQ(g_nHookConnect.load(), 12);
        EXPECT_EQ(IsConnect(p), 1);
        EXPECT_TRUE(Registered("U1"));
        ASSERT_TRUE(peer.WaitForFrames(1, 5s));
        EXPECT_EQ(peer.ClientCount(), 1);
        EXPECT_TRUE(CallbackLog::Get().RecordsContaining("GetLastError(ProxyConnect)").empty())
            << "the second connect never tried";

        EXPECT_EQ(CloseByInstance(p), 1);
        FreeLast();
        EXPECT_EQ(Disconnects(), 1u);
        EXPECT_FALSE(Registered("U1"));
    }
    EXPECT_EQ(zqtest::OpenDescriptorCount(), nDescriptors);
}

TEST_F(ClientLifetime, ARequestDuringTheConnectEndsItWithNothingKept) {
    // Counted before the client, which holds a descriptor of its own until freed.
    const int nDescriptors = zqtest::OpenDescriptorCount();
    CZQClient* p = NewClient();
    const int nStartups = plat::SocketStartupCount();
    {
        TlsTestPeer peer;
        g_pHooked = p;
        zq::g_pfnAfterHandshake = [] {
            zq::g_pfnAfterHandshake = nullptr;
            std::thread([] {
                g_nHookClose = CloseByInstance(g_pHooked);
                const LoginWithSessionRecord r{g_pHooked, {"A", "B", "C"}};
                g_nHookRequest = InitializeWithSession(&r);
            }).join();
        };
        EXPECT_EQ(ProxyConnect(p, "127.0.0.1", peer.PortText().c_str()), 12);
        EXPECT_EQ(g_nHookClose.load(), 0) << "not connected yet: nothing to close";
        EXPECT_EQ(g_nHookRequest.load(), 5) << "the write fails as on an unconnected client";
        EXPECT_EQ(IsConnect(p), 3);
        EXPECT_TRUE(peer.WaitForClientGone(5s)) << "the new link is closed again";
        EXPECT_TRUE(peer.Frames().empty());
        EXPECT_FALSE(Registered("U1"));
        EXPECT_EQ(plat::SocketStartupCount(), nStartups);
        EXPECT_EQ(ProxyConnect(p, "127.0.0.1", peer.PortText().c_str()), 12);
        EXPECT_EQ(IsConnect(p), 3);

        FreeLast();  // a probe, had one started, has reported by now
        EXPECT_TRUE(CallbackLog::Get().RecordsContaining("SetOffline").empty())
            << "no loss is reported for a link the client never had";
        EXPECT_EQ(Disconnects(), 0u);
    }
    EXPECT_EQ(zqtest::OpenDescriptorCount(), nDescriptors);
}

TEST_F(ClientLifetime, AConnectEndedByARequestLeavesAnotherClientOfTheUserRegistered) {
    // Two clients of one user, both made before either connected.
    CZQClient* pFirst = NewClient();
    CZQClient* pSecond = NewClient();
    TlsTestPeer peerFirst;
    TlsTestPeer peerSecond;
    ASSERT_EQ(ProxyConnect(pFirst, "127.0.0.1", peerFirst.PortText().c_str()), 0);
    g_pHooked = pSecond;
    zq::g_pfnAfterHandshake = [] {
        zq::g_pfnAfterHandshake = nullptr;
        const LoginWithSessionRecord r{g_pHooked, {"A", "B", "C"}};
        g_nHookRequest = InitializeWithSession(&r);
    };
    EXPECT_EQ(ProxyConnect(pSecond, "127.0.0.1", peerSecond.PortText().c_str()), 12);
    EXPECT_EQ(g_nHookRequest.load(), 5);
    EXPECT_TRUE(Registered("U1"));
    // Its disconnect step finds the ID, so the host hears of the close.
    EXPECT_EQ(CloseByInstance(pFirst), 1);
    EXPECT_TRUE(CallbackLog::Get().WaitForSlot("ssl_disconnect_event_handler", 1, 5s));
}

// Unforced: a second connect and a request set off by the end of the handshake
// race the hand-over, so the sanitizers see every access of both sides. Either
// the request comes first and nothing of the connect stays, or the link is
// handed over first and the request goes out on it.
TEST_F(ClientLifetime, ConnectsAndRequestsRacingTheHandOverAgreeOnOneOutcome) {
    static std::atomic<bool> s_bHandshakeDone;
    static std::atomic<int> s_nHoldMicroseconds;
    const int nDescriptors = zqtest::OpenDescriptorCount();
    {
        TlsTestPeer peer;
        const std::string strPort = peer.PortText();
        for (int nRound = 0; nRound < 12; ++nRound) {
            SCOPED_TRACE(nRound);
            CallbackLog::Get().Clear();
            CZQClient* p = NewClient();
            s_bHandshakeDone = false;
            // A hand-over held back longer in some rounds, so that both sides win
            // (the longest for the sanitizers' slower threads).
            constexpr int kHoldMicroseconds[] = {0, 100, 500, 2000};
            s_nHoldMicroseconds = kHoldMicroseconds[nRound % 4];
            zq::g_pfnAfterHandshake = [] {
                zq::g_pfnAfterHandshake = nullptr;
                s_bHandshakeDone = true;
                const auto tUntil = std::chrono::steady_clock::now() +
                                    std::chrono::microseconds(s_nHoldMicroseconds.load());
                while (std::chrono::steady_clock::now() < tUntil) std::this_thread::yield();
            };
            const auto WaitForHandshake = [] {
                while (!s_bHandshakeDone) std::this_thread::yield();
            };
            int nSecond = -100;
            int nRequest = -100;
            std::thread tSecond([&] {
                WaitForHandshake();
                nSecond = ProxyConnect(p, "127.0.0.1", strPort.c_str());
            });
            std::thread tRequest([&] {
                WaitForHandshake();
                const LoginWithSessionRecord r{p, {"A", "B", "C"}};
                nRequest = InitializeWithSession(&r);
            });
            const int nConnect = ProxyConnect(p, "127.0.0.1", strPort.c_str());
            tSecond.join();
            tRequest.join();

            EXPECT_EQ(nSecond, 12);
            if (nRequest == 5) {
                EXPECT_EQ(nConnect, 12);
                EXPECT_EQ(IsConnect(p), 3);
                EXPECT_FALSE(Registered("U1"));
            } else {
                EXPECT_EQ(nRequest, 0);
                EXPECT_EQ(nConnect, 0);
                EXPECT_EQ(IsConnect(p), 1);
                EXPECT_EQ(CloseByInstance(p), 1);
            }
            FreeLast();
            EXPECT_EQ(Disconnects(), nConnect == 0 ? 1u : 0u);
            EXPECT_TRUE(CallbackLog::Get().RecordsContaining("SetOffline").empty());
            EXPECT_FALSE(Registered("U1"));
            EXPECT_TRUE(peer.WaitForClientGone(5s));
        }
    }
    EXPECT_EQ(zqtest::OpenDescriptorCount(), nDescriptors);
}

TEST_F(ClientLifetime, AnExceptionInAThreadTakesTheClientOfflineAndEndsThatThread) {
    for (const std::string strThread : {"RecvThread", "DispatchThread", "OfflineProbeThread"}) {
        SCOPED_TRACE(strThread);
        CallbackLog::Get().Clear();
        TlsTestPeer peer;
        CZQClient* p = NewClient();
        zq::g_pszThrowInThread = strThread.c_str();
        ASSERT_EQ(ProxyConnect(p, "127.0.0.1", peer.PortText().c_str()), 0);
        ASSERT_TRUE(CallbackLog::Get().WaitForSlot("ssl_disconnect_event_handler", 1, 5s));
        EXPECT_EQ(IsConnect(p), 3);
        const std::string strReason = strThread + "_SetOffline[U1], exception: injected fault";
        if (strThread == "OfflineProbeThread") {
            std::lock_guard<std::mutex> lock(p->m_mtxOffline);
            EXPECT_EQ(p->m_strOfflineReason, strReason) << "kept, with no probe left to report it";
        } else {
            EXPECT_TRUE(CallbackLog::Get().WaitForRecord("LibVer=1.0.7, " + strReason + ", 127.0.0.1:", 5s));
        }
        FreeLast();  // each of the three threads has counted itself ended
        EXPECT_EQ(Disconnects(), 1u);
        EXPECT_FALSE(Registered("U1"));
        EXPECT_TRUE(peer.WaitForClientGone(5s));
    }
}

}  // namespace
