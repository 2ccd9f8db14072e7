// Client instances, status, close and the registry, through the C interface.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "ZQProxyLib.h"
#include "session/Globals.h"
#include "session/Registry.h"
#include "session/ZQClient.h"
#include "tests/support/CallbackLog.h"

namespace {

using zqtest::CallbackLog;

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        InitialGlobal();
        CallbackLog::Get().Clear();
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        g_setLoginID.clear();
    }
    void TearDown() override {
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        g_setLoginID.clear();
    }
    EventHandlerTable m_stTable = zqtest::RecordingTable();
};

TEST_F(Session, SecondInitialGlobalChangesNothing) {
    const char* pszIdentity = g_pszMachineIdentity;
    ASSERT_NE(pszIdentity, nullptr);
    const std::string strIdentity = pszIdentity;
    InitialGlobal();
    EXPECT_EQ(g_pszMachineIdentity, pszIdentity);
    EXPECT_EQ(strIdentity, g_pszMachineIdentity);
    EXPECT_EQ(std::memcmp(g_szHtbtFrame, "\x1B" "0HTBT", 7), 0);
    EXPECT_EQ(std::memcmp(g_szHtbrFrame, "\x1B" "1HTBR", 7), 0);
}

TEST_F(Session, NewClientHasItsInitialValues) {
    const int64_t tBefore = plat::WallClockSeconds();
    CZQClient* pClient = nullptr;
    ASSERT_EQ(CreateClientInstance(&m_stTable, &pClient, "abc"), 0);
    ASSERT_NE(pClient, nullptr);
    EXPECT_EQ(IsConnect(pClient), 0);
    EXPECT_EQ(pClient->m_strLoginID, "ABC");
    EXPECT_EQ(pClient->m_nHtbtCount, 1);
    EXPECT_TRUE(pClient->m_bSSLAlive.load());
    EXPECT_GE(pClient->m_tLastHtbt, tBefore);
    EXPECT_EQ(pClient->m_tLastHtbr, pClient->m_tLastHtbt);
    EXPECT_EQ(pClient->m_strLibVer, "1.0.7");
    EXPECT_FALSE(pClient->m_bIsSwitchOn.load());
    for (unsigned char b : pClient->m_szLastSendBuf) ASSERT_EQ(b, 0);
    // The host's table may go away right after the call.
    EXPECT_EQ(std::memcmp(&pClient->m_stEventHandler, &m_stTable, sizeof m_stTable), 0);
    EXPECT_EQ(sizeof(EventHandlerTable), 14 * sizeof(void*));
    CZQClient stBare;
    const EventHandlerTable stNull{};
    EXPECT_EQ(std::memcmp(&stBare.m_stEventHandler, &stNull, sizeof stNull), 0);
    EXPECT_EQ(stBare.m_strLoginID, "");
    delete pClient;
}

TEST_F(Session, BothHeartbeatStampsComeFromOneClockReading) {
    // A clock that moves on at every reading, as one does across a second.
    plat::SetWallClockSource([] {
        static std::atomic<int64_t> tNow{1000};
        return tNow++;
    });
    CZQClient stClient;
    plat::SetWallClockSource(nullptr);
    EXPECT_EQ(stClient.m_tLastHtbr, stClient.m_tLastHtbt);
}

TEST_F(Session, CreateClientInstanceRefusals) {
    CZQClient* pClient = nullptr;
    EXPECT_EQ(CreateClientInstance(nullptr, &pClient, "abc"), 3);
    EXPECT_EQ(CreateClientInstance(&m_stTable, nullptr, "abc"), 3);
    EXPECT_EQ(CreateClientInstance(&m_stTable, &pClient, nullptr), 3);
    EXPECT_EQ(pClient, nullptr);

    {
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        RegisterLoginID("ABC", nullptr);
    }
    auto* pMarker = reinterpret_cast<CZQClient*>(0x1);  // never touched on a refusal
    for (const char* pszID : {"abc", "ABC", "aBc"}) {
        pClient = pMarker;
        EXPECT_EQ(CreateClientInstance(&m_stTable, &pClient, pszID), 2) << pszID;
        EXPECT_EQ(pClient, pMarker);
    }
}

TEST_F(Session, LoginIDUpperCasesOnlyAsciiLetters) {
    CZQClient* pClient = nullptr;
    ASSERT_EQ(CreateClientInstance(&m_stTable, &pClient, "a-1_b\xE9z"), 0);
    EXPECT_EQ(pClient->m_strLoginID, "A-1_B\xE9Z");
    delete pClient;
}

TEST_F(Session, TwoClientsOfOneUserBeforeConnect) {
    CZQClient* p1 = nullptr;
    CZQClient* p2 = nullptr;
    EXPECT_EQ(CreateClientInstance(&m_stTable, &p1, "abc"), 0);
    EXPECT_EQ(CreateClientInstance(&m_stTable, &p2, "abc"), 0);
    EXPECT_NE(p1, p2);
    delete p1;
    delete p2;
}

TEST_F(Session, ClientInOtherStatusThanThreeIsLeftAlone) {
    for (int nStatus : {0, 1, 2}) {
        CZQClient* pOld = nullptr;
        ASSERT_EQ(CreateClientInstance(&m_stTable, &pOld, "abc"), 0);
        pOld->SetStatus(nStatus);
        CZQClient* pVar = pOld;
        ASSERT_EQ(CreateClientInstance(&m_stTable, &pVar, "abc"), 0);
        EXPECT_NE(pVar, pOld);
        EXPECT_EQ(IsConnect(pOld), nStatus);  // still alive (ASan would object otherwise)
        delete pOld;
        delete pVar;
    }
}

// An old client in status 3 is freed only after its threads have ended, and
// only once the registry lock is free again: its thread needs that lock on the
// way out, as a reader's disconnect step does.
TEST_F(Session, OldClientInStatusThreeIsFreedAfterItsThreadsEnd) {
    CZQClient* pVar = nullptr;
    ASSERT_EQ(CreateClientInstance(&m_stTable, &pVar, "abc"), 0);
    CZQClient* pOld = pVar;
    std::atomic<bool> bThreadEnded{false};
    std::atomic<bool> bGotRegistryLock{false};
    pOld->StartThread([pOld, &bThreadEnded, &bGotRegistryLock] {
        {
            std::unique_lock<std::mutex> lock(pOld->m_mtxOffline);
            pOld->m_cvOffline.wait(lock, [pOld] { return pOld->IsBeingDestroyed(); });
        }
        const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < tDeadline) {
            if (g_mtxLoginID.try_lock()) {
                bGotRegistryLock = true;
                g_mtxLoginID.unlock();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pOld->m_nLastRecvLen = 7;  // touches the client: a use after free if it were gone
        bThreadEnded = true;
    });
    pOld->SetStatus(3);
    ASSERT_EQ(CreateClientInstance(&m_stTable, &pVar, "abc"), 0);
    EXPECT_TRUE(bThreadEnded.load());
    EXPECT_TRUE(bGotRegistryLock.load());
    EXPECT_NE(pVar, nullptr);
    EXPECT_EQ(IsConnect(pVar), 0);
    delete pVar;
}

TEST_F(Session, FramesStillQueuedAreFreedWithTheClient) {
    auto* pClient = new CZQClient;
    pClient->m_queFrames.push_back(new Frame{});
    pClient->m_queFrames.push_back(new Frame{});
    delete pClient;  // LeakSanitizer checks the frames
}

TEST_F(Session, IsConnectAndCloseByStatus) {
    EXPECT_EQ(IsConnect(nullptr), 4);
    EXPECT_EQ(CloseByInstance(nullptr), 0);
    EXPECT_EQ(CloseByInstanceNew(nullptr, 1), 0);
    struct Case {
        int nStatus;
        int nResult;
        int nStatusAfter;
    };
    const Case kCases[] = {{0, 0, 0}, {1, 1, 3}, {2, 1, 3}, {3, 0, 3}};
    for (const auto& c : kCases) {
        for (bool bNew : {false, true}) {
            CallbackLog::Get().Clear();
            CZQClient* pClient = nullptr;
            ASSERT_EQ(CreateClientInstance(&m_stTable, &pClient, "abc"), 0);
            pClient->SetStatus(c.nStatus);
            EXPECT_EQ(bNew ? CloseByInstanceNew(pClient, 9) : CloseByInstance(pClient), c.nResult);
            EXPECT_EQ(IsConnect(pClient), c.nStatusAfter);
            EXPECT_EQ(CallbackLog::Get().Of("record_event_handler").size(), c.nResult ? 1u : 0u);
            delete pClient;
        }
    }
}

TEST_F(Session, CloseRecordsPassTheSwitchAndCloseTheLatches) {
    CZQClient* pClient = nullptr;
    ASSERT_EQ(CreateClientInstance(&m_stTable, &pClient, "abc"), 0);
    pClient->SetStatus(2);
    ASSERT_FALSE(pClient->m_bIsSwitchOn.load());
    EXPECT_EQ(CloseByInstanceNew(pClient, -5), 1);
    const auto vRecords = CallbackLog::Get().Of("record_event_handler");
    ASSERT_EQ(vRecords.size(), 1u);
    EXPECT_EQ(vRecords[0].strLoginID, "ABC");
    EXPECT_EQ(vRecords[0].vArgs, (std::vector<std::string>{"2", "LibVer=1.0.7, CloseByInstance. Type=-5"}));
    EXPECT_TRUE(pClient->m_bDisconnectSeen.load());
    EXPECT_TRUE(pClient->m_bGoingDisconnect.load());
    // Nothing further reaches the host, forced or not.
    pClient->RecordEvent("2", true, "later");
    EXPECT_EQ(CallbackLog::Get().Of("record_event_handler").size(), 1u);
    delete pClient;

    pClient = nullptr;
    ASSERT_EQ(CreateClientInstance(&m_stTable, &pClient, "abc"), 0);
    pClient->SetStatus(1);
    CallbackLog::Get().Clear();
    EXPECT_EQ(CloseByInstance(pClient), 1);
    EXPECT_EQ(CallbackLog::Get().Of("record_event_handler")[0].vArgs[1],
              "LibVer=1.0.7, CloseByInstance.");
    delete pClient;
}

TEST_F(Session, CloseWithoutRecordCallbackLeavesTheLatches) {
    EventHandlerTable stTable = m_stTable;
    stTable.record_event_handler = nullptr;
    CZQClient* pClient = nullptr;
    ASSERT_EQ(CreateClientInstance(&stTable, &pClient, "abc"), 0);
    pClient->SetStatus(1);
    EXPECT_EQ(CloseByInstance(pClient), 1);
    EXPECT_FALSE(pClient->m_bDisconnectSeen.load());
    EXPECT_FALSE(pClient->m_bGoingDisconnect.load());
    EXPECT_EQ(IsConnect(pClient), 3);
    delete pClient;
}

CZQClient* g_pClosing = nullptr;
std::atomic<int> g_nNestedCloses{0};
std::atomic<int> g_nNestedOnes{0};

// A host whose record callback closes the client it reports on.
void ZQ_CALL CloseFromRecord(const char*, const char*, const char*) {
    ++g_nNestedCloses;
    if (g_nNestedCloses > 100) return;  // the fault: each close records again
    g_nNestedOnes += CloseByInstance(g_pClosing);
}

TEST_F(Session, ACloseFromTheRecordCallbackIsNotASecondClose) {
    EventHandlerTable stTable = m_stTable;
    stTable.record_event_handler = CloseFromRecord;
    ASSERT_EQ(CreateClientInstance(&stTable, &g_pClosing, "abc"), 0);
    g_pClosing->SetStatus(2);
    EXPECT_EQ(CloseByInstance(g_pClosing), 1);
    EXPECT_EQ(g_nNestedCloses.load(), 1) << "one close record";
    EXPECT_EQ(g_nNestedOnes.load(), 0) << "the nested close finds the close under way";
    EXPECT_EQ(IsConnect(g_pClosing), 3);
    delete g_pClosing;
}

TEST_F(Session, OfTwoThreadsThatCloseOneClientAtOnceExactlyOneWins) {
    for (int nRound = 0; nRound < 300; ++nRound) {
        CallbackLog::Get().Clear();
        CZQClient* pClient = nullptr;
        ASSERT_EQ(CreateClientInstance(&m_stTable, &pClient, "abc"), 0);
        pClient->SetStatus(nRound % 2 == 0 ? 1 : 2);
        std::atomic<int> nReady{0};
        std::atomic<int> nOnes{0};
        std::vector<std::thread> vThreads;
        for (int i = 0; i < 2; ++i)
            vThreads.emplace_back([&] {
                ++nReady;
                while (nReady < 2) {
                }
                nOnes += CloseByInstance(pClient);
            });
        for (auto& th : vThreads) th.join();
        ASSERT_EQ(nOnes.load(), 1) << "round " << nRound;
        ASSERT_EQ(CallbackLog::Get().Of("record_event_handler").size(), 1u) << "round " << nRound;
        delete pClient;
    }
}

TEST_F(Session, GetCustomerLevelIsOne) { EXPECT_EQ(GetCustomerLevel(), 1); }

}  // namespace
