// A fixture for tests of connected clients against the TLS test peer, through
// the C interface: the shipped time-outs, clients connected and logged in, and
// every client closed and freed at the end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "ZQProxyLib.h"
#include "session/Registry.h"
#include "session/Settings.h"
#include "session/ZQClient.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/TlsTestPeer.h"

namespace zqtest {

class LinkFixture : public ::testing::Test {
protected:
    static constexpr int kShippedTimeoutMs = 5000;

    void SetUp() override {
        TestPki::Get().TrustTestCa();
        zq::g_nRecvTimeoutMs = kShippedTimeoutMs;
        zq::g_nSendTimeoutMs = kShippedTimeoutMs;
        InitialGlobal();
        CallbackLog::Get().Clear();
    }
    void TearDown() override {
        for (CZQClient* p : m_vClients) {
            CloseByInstance(p);
            delete p;
        }
        zq::g_nRecvTimeoutMs = kShippedTimeoutMs;
        zq::g_nSendTimeoutMs = kShippedTimeoutMs;
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        g_setLoginID.clear();
    }
    // A new client of pszID, kept for TearDown, connected to the peer.
    CZQClient* Connect(TlsTestPeer& peer, const EventHandlerTable& stTable, const char* pszID) {
        CZQClient* p = nullptr;
        EventHandlerTable t = stTable;
        EXPECT_EQ(CreateClientInstance(&t, &p, pszID), 0);
        m_vClients.push_back(p);
        EXPECT_EQ(ProxyConnect(p, "127.0.0.1", peer.PortText().c_str()), 0);
        EXPECT_TRUE(peer.WaitForClient(std::chrono::seconds(5)));
        return p;
    }
    void LogIn(TlsTestPeer& peer, CZQClient* p) {
        const size_t nBefore = CallbackLog::Get().Of("login_result_event_handler").size();
        ASSERT_TRUE(peer.SendFrame(0x21, ResultBody("000")));
        ASSERT_TRUE(CallbackLog::Get().WaitForSlot("login_result_event_handler", nBefore + 1,
                                                   std::chrono::seconds(5)));
        ASSERT_EQ(IsConnect(p), 2);
    }
    // Lets go of a client the test freed itself.
    void Forget(CZQClient* p) {
        m_vClients.erase(std::remove(m_vClients.begin(), m_vClients.end(), p), m_vClients.end());
    }

    EventHandlerTable m_stTable = RecordingTable();
    std::vector<CZQClient*> m_vClients;
};

}  // namespace zqtest
