// Received frames to the host's callbacks, fed straight into the queue.
#include <gtest/gtest.h>

#include <cstring>

#include "ZQProxyLib.h"
#include "session/ZQClient.h"
#include "tests/support/CallbackLog.h"

namespace {

using zqtest::Callback;
using zqtest::CallbackLog;

Frame* MakeFrame(unsigned char uType, const std::string& strCode,
                 const std::vector<std::pair<size_t, std::string>>& vFields = {}) {
    auto* p = new Frame{};
    p->abHeader[0] = 0x1B;
    p->abHeader[1] = uType;
    std::memcpy(p->abBody, strCode.data(), strCode.size());
    for (const auto& [nOffset, strText] : vFields)
        std::memcpy(p->abBody + nOffset, strText.data(), strText.size());
    return p;
}

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        InitialGlobal();
        CallbackLog::Get().Clear();
        m_pClient = new CZQClient;
        m_pClient->m_strLoginID = "U1";
        m_pClient->m_stEventHandler = zqtest::RecordingTable();
        m_pClient->SetStatus(1);
        {
            std::lock_guard<std::mutex> lock(m_pClient->m_mtxQueue);
            m_pClient->m_bReaderRunning = true;  // as if a reader fed the queue
        }
        m_pClient->StartThread([this] { m_pClient->DispatchThread(); });
    }
    void TearDown() override { delete m_pClient; }  // wakes the dispatcher, waits for it

    void Queue(Frame* pFrame) {
        {
            std::lock_guard<std::mutex> lock(m_pClient->m_mtxQueue);
            m_pClient->m_queFrames.push_back(pFrame);
        }
        m_pClient->m_cvQueue.notify_all();
    }
    std::vector<Callback> WaitForCallbacks(size_t n) {
        EXPECT_TRUE(CallbackLog::Get().WaitFor([n](auto& v) { return v.size() >= n; },
                                               std::chrono::seconds(5)));
        return CallbackLog::Get().All();
    }
    CZQClient* m_pClient = nullptr;
};

constexpr size_t kToken = 516;

TEST_F(Dispatch, ResultTablesTokensAndStatus) {
    struct Case {
        unsigned char uType;
        std::string strCode;
        std::string strFrameToken;
        const char* pszSlot;
        int nResult;
        std::string strTokenPassed;  // empty for the session slot, which has none
        int nStatusAfter;
    };
    const Case kCases[] = {
        {0x21, "600", "T0", "login_result_event_handler", 2, "", 1},
        {0x21, "000", "TOK1", "login_result_event_handler", 0, "TOK1", 2},
        {0x21, "600", "XXX", "login_result_event_handler", 2, "TOK1", 2},
        {0x21, "002", "XXX", "login_result_event_handler", 11, "TOK1", 2},
        {0x21, "0000", "XXX", "login_result_event_handler", 11, "TOK1", 2},
        {0x21, "", "XXX", "login_result_event_handler", 11, "TOK1", 2},
        {0x21, "1011", "", "login_result_event_handler", 10, "TOK1", 2},
        {0x23, "508", "", "session_result_event_handler", 9, "", 2},
        {0x23, "1003", "", "session_result_event_handler", 6, "", 2},
        {0x25, "002", "TOK2", "token_result_event_handler", 0, "TOK2", 2},
        {0x25, "507", "TOK3", "token_result_event_handler", 5, "TOK2", 2},
        {0x25, "000", "TOK4", "token_result_event_handler", 0, "TOK4", 2},
        {0x25, "1003", "", "token_result_event_handler", 8, "TOK4", 2},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        Queue(MakeFrame(c.uType, c.strCode, {{kToken, c.strFrameToken}}));
        const auto v = WaitForCallbacks(i + 1);
        ASSERT_EQ(v.size(), i + 1);
        const Callback& cb = v.back();
        EXPECT_EQ(cb.strSlot, c.pszSlot) << i;
        EXPECT_EQ(cb.strLoginID, "U1");
        EXPECT_EQ(cb.nResult, c.nResult) << i;
        if (c.uType != 0x23) {
            EXPECT_EQ(cb.vArgs, std::vector<std::string>{c.strTokenPassed}) << i;
        }
        EXPECT_EQ(m_pClient->GetStatus(), c.nStatusAfter) << i;
    }
}

TEST_F(Dispatch, SessionLoginSetsTheStatusAndNothingLeavesStatusThree) {
    Queue(MakeFrame(0x23, "000"));
    WaitForCallbacks(1);
    EXPECT_EQ(m_pClient->GetStatus(), 2);
    EXPECT_EQ(m_pClient->m_nSessionResult, 0);
    {
        // Both at once: a dispatcher that sees status 3 and an empty queue ends.
        std::lock_guard<std::mutex> lock(m_pClient->m_mtxQueue);
        m_pClient->SetStatus(3);
        m_pClient->m_queFrames.push_back(MakeFrame(0x21, "000", {{kToken, "LATE"}}));
    }
    m_pClient->m_cvQueue.notify_all();
    const auto v = WaitForCallbacks(2);
    EXPECT_EQ(v[1].vArgs, std::vector<std::string>{"LATE"});
    EXPECT_EQ(m_pClient->GetStatus(), 3);
}

TEST_F(Dispatch, NullResultSlotStillChangesResultAndToken) {
    m_pClient->m_stEventHandler.token_result_event_handler = nullptr;
    Queue(MakeFrame(0x25, "002", {{kToken, "SILENT"}}));
    Queue(MakeFrame(0x21, "600"));  // shows the token through the login slot
    const auto v = WaitForCallbacks(1);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].vArgs, std::vector<std::string>{"SILENT"});
    EXPECT_EQ(m_pClient->m_nTokenResult, 0);
}

TEST_F(Dispatch, OrderRepliesToTheirSlotsWithWholeFields) {
    const std::string strMessage(512, 'm');
    const std::vector<std::pair<size_t, std::string>> vFields = {
        {4, strMessage}, {516, std::string(20, 'a')}, {536, "B"}, {556, std::string(100, 'c')},
        {656, "D"},      {657, "EEEEEEEE"},           {665, "not read"}};
    struct Case {
        unsigned char uType;
        const char* pszSlot;
    };
    const Case kCases[] = {
        {0x02, "stock_reply_event_handler"},          {0x04, "stock_reply_event_handler"},
        {0x06, "futures_reply_event_handler"},        {0x08, "futures_reply_event_handler"},
        {0x10, "oversea_futures_reply_event_handler"}, {0x12, "oversea_stock_reply_event_handler"},
        {0x14, "oversea_bond_reply_event_handler"},   {0x51, "split_reply_event_handler"},
    };
    for (const auto& c : kCases) Queue(MakeFrame(c.uType, "0001", vFields));
    const auto v = WaitForCallbacks(std::size(kCases));
    ASSERT_EQ(v.size(), std::size(kCases));
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(v[i].strSlot, kCases[i].pszSlot);
        std::vector<std::string> vExpected = {"0001", strMessage, std::string(20, 'a'), "B",
                                              std::string(100, 'c')};
        if (kCases[i].uType == 0x02 || kCases[i].uType == 0x04) {
            vExpected.push_back("D");
            vExpected.push_back("EEEEEEEE");
        }
        EXPECT_EQ(v[i].vArgs, vExpected) << kCases[i].pszSlot;
    }
}

TEST_F(Dispatch, HeartbeatAndNoticeFrames) {
    // No link: the answer is handed to SSLSendAll, which cannot write it.
    {
        std::lock_guard<std::mutex> lock(m_pClient->m_mtxQueue);
        for (Frame* p : {MakeFrame('0', "HTBX"),  // not a request: dropped
                         MakeFrame('0', "HTBT"),
                         MakeFrame('1', "HTBX"),  // not an answer: dropped
                         MakeFrame('1', "HTBR"), MakeFrame('2', "Q")})
            m_pClient->m_queFrames.push_back(p);
    }
    m_pClient->m_cvQueue.notify_all();
    ASSERT_TRUE(CallbackLog::Get().WaitForSlot("going_disconnect_event_handler", 1,
                                                std::chrono::seconds(5)));
    const auto v = CallbackLog::Get().All();
    std::vector<Callback> vEvents;
    for (auto& c : v)
        if (c.strSlot != "record_event_handler") vEvents.push_back(c);
    ASSERT_EQ(vEvents.size(), 3u);
    EXPECT_EQ(vEvents[0].strSlot, "heartbeat_event_handler");
    EXPECT_EQ(vEvents[0].vArgs, (std::vector<std::string>{"0", "\x1B" "1HTBR"}));
    EXPECT_EQ(vEvents[1].strSlot, "heartbeat_event_handler");
    EXPECT_EQ(vEvents[1].vArgs, (std::vector<std::string>{"1", "HTBR"}));
    EXPECT_EQ(vEvents[2].strSlot, "going_disconnect_event_handler");
    EXPECT_EQ(vEvents[2].vArgs, std::vector<std::string>{"Q"});
    std::lock_guard<std::mutex> lock(m_pClient->m_mtxSend);
    EXPECT_EQ(m_pClient->m_nLastSendLen, 6);
    EXPECT_EQ(std::memcmp(m_pClient->m_szLastSendBuf, "\x1B" "1HTBR", 6), 0);
}

TEST(DispatchEnd, DeliversEverythingQueuedBeforeEndingAtStatusThree) {
    InitialGlobal();
    CallbackLog::Get().Clear();
    CZQClient stClient;
    stClient.m_strLoginID = "U1";
    stClient.m_stEventHandler = zqtest::RecordingTable();
    for (int i = 0; i < 3; ++i) stClient.m_queFrames.push_back(MakeFrame(0x12, "000" + std::to_string(i)));
    stClient.SetStatus(3);
    stClient.DispatchThread();  // returns once the queue is empty
    const auto v = CallbackLog::Get().Of("oversea_stock_reply_event_handler");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2].vArgs[0], "0002");
    EXPECT_TRUE(stClient.m_queFrames.empty());
}

}  // namespace
