// Record gating, the record switch and the link events.
#include <gtest/gtest.h>

#include <cstring>

#include "ZQProxyLib.h"
#include "protocol/Cp950Texts.h"
#include "session/Registry.h"
#include "session/ZQClient.h"
#include "platform/Platform.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/TestSockets.h"

namespace {

using zqtest::CallbackLog;

class Records : public ::testing::Test {
protected:
    void SetUp() override {
        InitialGlobal();
        CallbackLog::Get().Clear();
        ASSERT_EQ(CreateClientInstance(&m_stTable, &m_pClient, "u1"), 0);
    }
    void TearDown() override {
        delete m_pClient;
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        g_setLoginID.clear();
    }
    std::vector<zqtest::Callback> Records_() { return CallbackLog::Get().Of("record_event_handler"); }

    EventHandlerTable m_stTable = zqtest::RecordingTable();
    CZQClient* m_pClient = nullptr;
};

TEST_F(Records, GatingTable) {
    struct Case {
        bool bSwitch, bForce, bSeen, bGoing, bCallback;
        bool bDelivered;
        bool bSeenAfter;
    };
    const Case kCases[] = {
        // switch off: only forced records pass
        {false, false, false, false, true, false, false},
        {false, true, false, false, true, true, true},
        {false, true, true, false, true, true, true},
        {false, true, false, true, true, true, true},
        {false, true, true, true, true, false, true},
        {false, false, true, true, true, false, true},
        // switch on
        {true, false, false, false, true, true, true},
        {true, false, true, false, true, true, true},
        {true, false, false, true, true, true, true},
        {true, false, true, true, true, false, true},
        {true, true, true, true, true, false, true},
        // no record callback: nothing, and no latch changes
        {true, true, false, false, false, false, false},
        {true, false, false, true, false, false, false},
        {false, true, false, false, false, false, false},
    };
    for (const auto& c : kCases) {
        CZQClient stClient;
        stClient.m_strLoginID = "U1";
        if (c.bCallback) stClient.m_stEventHandler = m_stTable;
        stClient.m_bIsSwitchOn = c.bSwitch;
        stClient.m_bDisconnectSeen = c.bSeen;
        stClient.m_bGoingDisconnect = c.bGoing;
        CallbackLog::Get().Clear();
        bool bBuilt = false;
        stClient.RecordEvent("1", c.bForce, [&](std::string& s) {
            bBuilt = true;
            s += "text";
        });
        const auto v = Records_();
        const std::string strCase = ::testing::PrintToString(
            std::vector<bool>{c.bSwitch, c.bForce, c.bSeen, c.bGoing, c.bCallback});
        ASSERT_EQ(v.size(), c.bDelivered ? 1u : 0u) << strCase;
        EXPECT_EQ(bBuilt, c.bDelivered) << strCase << ": text built for nobody";
        if (c.bDelivered) {
            EXPECT_EQ(v[0].strLoginID, "U1");
            EXPECT_EQ(v[0].vArgs, (std::vector<std::string>{"1", "LibVer=1.0.7, text"}));
        }
        EXPECT_EQ(stClient.m_bDisconnectSeen.load(), c.bSeenAfter) << strCase;
        EXPECT_EQ(stClient.m_bGoingDisconnect.load(), c.bGoing) << strCase;
    }
}

TEST_F(Records, SetRecordSwitchCodes) {
    EXPECT_EQ(SetRecordSwitch(nullptr, "1"), 2);
    for (const char* pszBad : {static_cast<const char*>(nullptr), "", "2", " 1", "x0"}) {
        EXPECT_EQ(SetRecordSwitch(m_pClient, pszBad), 3) << (pszBad ? pszBad : "(null)");
    }
    EXPECT_FALSE(m_pClient->m_bIsSwitchOn.load());
    EXPECT_TRUE(CallbackLog::Get().All().empty());

    struct Case {
        const char* pszType;
        bool bOn;
    };
    const Case kCases[] = {{"1", true}, {"0", false}, {"00", true}, {"0abc", true}, {"1x", true}};
    for (const auto& c : kCases) {
        CallbackLog::Get().Clear();
        m_pClient->m_bDisconnectSeen = false;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(SetRecordSwitch(m_pClient, c.pszType), 0) << c.pszType;
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(strErr, std::string("m_bIsSwitchOn=") + (c.bOn ? "1" : "0") +
                              ", strType=" + c.pszType + "\n");
        EXPECT_EQ(m_pClient->m_bIsSwitchOn.load(), c.bOn);
        const auto vSwitch = CallbackLog::Get().Of("record_switch_result_event_handler");
        ASSERT_EQ(vSwitch.size(), 1u);
        EXPECT_EQ(vSwitch[0].strLoginID, "U1");
        EXPECT_EQ(vSwitch[0].vArgs,
                  (std::vector<std::string>{c.bOn ? "1" : "0", c.bOn ? kModeTextOn : kModeTextOff}));
        const auto vRecords = Records_();
        if (c.bOn) {
            ASSERT_EQ(vRecords.size(), 1u);
            EXPECT_EQ(vRecords[0].vArgs, (std::vector<std::string>{
                                             "2", std::string("LibVer=1.0.7, SetRecordType is ") +
                                                      c.pszType}));
        } else {
            EXPECT_TRUE(vRecords.empty());
        }
    }
}

TEST_F(Records, MissingSwitchCallbackBecomesAForcedRecord) {
    EventHandlerTable stTable = m_stTable;
    stTable.record_switch_result_event_handler = nullptr;
    CZQClient* pClient = nullptr;
    ASSERT_EQ(CreateClientInstance(&stTable, &pClient, "u2"), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SetRecordSwitch(pClient, "0"), 0);
    ::testing::internal::GetCapturedStderr();
    const auto v = Records_();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].vArgs[1],
              "LibVer=1.0.7, RecordSwitchResultEvent[U2], call "
              "record_switch_result_event_handler fail");
    delete pClient;
}

// A socket the test can see closed.
plat::Socket OpenSocketPair(plat::Socket& nOther) {
    plat::Socket a[2] = {plat::kInvalidSocket, plat::kInvalidSocket};
    EXPECT_TRUE(zqtest::MakeSocketPair(a));
    nOther = a[1];
    return a[0];
}

bool IsOpen(plat::Socket fd) { return zqtest::IsSocketOpen(fd); }

TEST_F(Records, OfflineEventWhileRegistered) {
    plat::Socket nOther;
    const plat::Socket fd = OpenSocketPair(nOther);
    m_pClient->m_nSocket = fd;
    {
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        RegisterLoginID("U1", m_pClient);
        RegisterLoginID("U1", nullptr);  // another client of the user, also connected
        RegisterLoginID("U9", nullptr);
    }
    m_pClient->OfflineEvent();
    EXPECT_FALSE(IsOpen(fd));
    EXPECT_EQ(g_setLoginID, (LoginRegistry{{"U1", {nullptr}}, {"U9", {nullptr}}}))
        << "only the client's own entry goes";
    const auto v = CallbackLog::Get().Of("ssl_disconnect_event_handler");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].strLoginID, "U1");
    plat::CloseSocket(nOther);
}

TEST_F(Records, OfflineEventWhenNoLongerRegisteredOnlyCloses) {
    plat::Socket nOther;
    const plat::Socket fd = OpenSocketPair(nOther);
    m_pClient->m_nSocket = fd;
    {
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        RegisterLoginID("U1", nullptr);  // another client of the user is connected
    }
    m_pClient->OfflineEvent();
    EXPECT_FALSE(IsOpen(fd));
    EXPECT_TRUE(CallbackLog::Get().All().empty());
    EXPECT_EQ(g_setLoginID, (LoginRegistry{{"U1", {nullptr}}})) << "the other's entry stays";
    plat::CloseSocket(nOther);
}

TEST_F(Records, OfflineEventWithoutDisconnectCallback) {
    for (bool bClosedByHost : {false, true}) {
        EventHandlerTable stTable = m_stTable;
        stTable.ssl_disconnect_event_handler = nullptr;
        CZQClient* pClient = nullptr;
        ASSERT_EQ(CreateClientInstance(&stTable, &pClient, "u3"), 0);
        plat::Socket nOther;
        pClient->m_nSocket = OpenSocketPair(nOther);
        {
            std::lock_guard<std::mutex> lock(g_mtxLoginID);
            RegisterLoginID("U3", pClient);
        }
        if (bClosedByHost) {
            pClient->SetStatus(2);
            CloseByInstance(pClient);
        }
        CallbackLog::Get().Clear();
        // The proxy's side has closed: a close by the host waits for that.
        plat::CloseSocket(nOther);
        pClient->OfflineEvent();
        const auto v = Records_();
        if (bClosedByHost) {
            EXPECT_TRUE(v.empty()) << "a close closes the latches";
        } else {
            ASSERT_EQ(v.size(), 1u);
            EXPECT_EQ(v[0].vArgs, (std::vector<std::string>{
                                      "2", "LibVer=1.0.7, OfflineEvent[U3], call "
                                           "ssl_disconnect_event_handler fail"}));
        }
        delete pClient;
    }
}

TEST_F(Records, GoingDisconnectLatches) {
    const unsigned char kFrame[] = {0x1B, 0x01, 'A', 'B', 0, 'C'};
    struct Case {
        bool bSwitch;
        bool bEarlierRecord;
        bool bNoticeRecorded;
    };
    // Switch on with records flowing: the notice's own record stays back.
    // Nothing delivered yet: the notice's record goes out, and nothing after it.
    const Case kCases[] = {{true, true, false}, {false, false, true}, {true, false, true}};
    for (const auto& c : kCases) {
        CZQClient stClient;
        stClient.m_strLoginID = "U1";
        stClient.m_stEventHandler = m_stTable;
        stClient.m_bIsSwitchOn = c.bSwitch;
        std::memcpy(stClient.m_szLastSendBuf, kFrame, sizeof kFrame);
        stClient.m_nLastSendLen = 3668;
        if (c.bEarlierRecord) stClient.RecordEvent("1", false, "earlier");
        CallbackLog::Get().Clear();
        const unsigned char kBody[] = {'R'};
        stClient.GoingDisconnectEvent(kBody);
        const auto vRecords = Records_();
        ASSERT_EQ(vRecords.size(), c.bNoticeRecorded ? 1u : 0u);
        if (c.bNoticeRecorded) {
            EXPECT_EQ(vRecords[0].vArgs,
                      (std::vector<std::string>{
                          "2", "LibVer=1.0.7, GoingDisconnectEvent[U1], LastSendBuf[\x1B\x01" "AB], "
                               "Len[3668]"}));
        }
        const auto vGoing = CallbackLog::Get().Of("going_disconnect_event_handler");
        ASSERT_EQ(vGoing.size(), 1u);
        EXPECT_EQ(vGoing[0].vArgs, std::vector<std::string>{"R"});
        CallbackLog::Get().Clear();
        stClient.RecordEvent("2", true, "after");
        EXPECT_TRUE(Records_().empty());
    }
}

TEST_F(Records, GoingDisconnectReasonZeroAndMissingCallback) {
    CZQClient stClient;
    stClient.m_strLoginID = "U1";
    stClient.m_stEventHandler = m_stTable;
    const unsigned char kZero[] = {0};
    stClient.GoingDisconnectEvent(kZero);
    EXPECT_EQ(CallbackLog::Get().Of("going_disconnect_event_handler")[0].vArgs,
              std::vector<std::string>{""});

    CZQClient stBare;
    stBare.m_strLoginID = "U1";
    stBare.m_stEventHandler = m_stTable;
    stBare.m_stEventHandler.going_disconnect_event_handler = nullptr;
    stBare.m_bDisconnectSeen = true;  // records flowing: only the notice latch counts
    CallbackLog::Get().Clear();
    stBare.GoingDisconnectEvent(kZero);
    EXPECT_TRUE(Records_().empty()) << "both records fall behind the closed latches";
}

TEST_F(Records, ProxyHeartbeatEvent) {
    CZQClient stClient;
    stClient.m_strLoginID = "U1";
    stClient.m_stEventHandler = m_stTable;
    stClient.m_bIsSwitchOn = true;
    stClient.ProxyHeartbeatEvent("HTBR", "1");
    const auto vBeat = CallbackLog::Get().Of("heartbeat_event_handler");
    ASSERT_EQ(vBeat.size(), 1u);
    EXPECT_EQ(vBeat[0].vArgs, (std::vector<std::string>{"1", "HTBR"}));
    EXPECT_EQ(Records_()[0].vArgs,
              (std::vector<std::string>{"2", "LibVer=1.0.7, ProxyHeartbeatEvent[U1], Type[1], Msg[HTBR]"}));

    stClient.m_stEventHandler.heartbeat_event_handler = nullptr;
    CallbackLog::Get().Clear();
    stClient.ProxyHeartbeatEvent("\x1B" "0HTBT", "0");
    const auto v = Records_();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].vArgs[1], "LibVer=1.0.7, ProxyHeartbeatEvent[U1], Type[0], Msg[\x1B" "0HTBT]");
    EXPECT_EQ(v[1].vArgs[1], "LibVer=1.0.7, ProxyHeartbeatEvent[U1], call heartbeat_event_handler fail");

    stClient.m_bIsSwitchOn = false;  // neither record is forced
    CallbackLog::Get().Clear();
    stClient.ProxyHeartbeatEvent("HTBR", "1");
    EXPECT_TRUE(Records_().empty());
}

}  // namespace
