// A proxy that renegotiates TLS while several host threads send orders on one
// client: against the TLS test peer, through the C interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ZQProxyLib.h"
#include "session/Settings.h"
#include "session/ZQClient.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/LinkFixture.h"
#include "tests/support/RequestCalls.h"
#include "tests/support/TlsTestPeer.h"

namespace {

using namespace std::chrono_literals;
using zqtest::CallbackLog;
using zqtest::PeerOptions;
using zqtest::TlsTestPeer;

class Renegotiation : public zqtest::LinkFixture {};

TEST_F(Renegotiation, SendsOnSeveralThreadsKeepTheLinkAndTheirPace) {
    PeerOptions stOptions;
    stOptions.bAnswerRequests = true;  // the proxy's replies cross the handshake
    stOptions.bNoDelay = true;         // handshake messages go out without waiting for acknowledgements
    TlsTestPeer peer(stOptions);
    CZQClient* p = Connect(peer, m_stTable, "reneg");
    LogIn(peer, p);

    const auto texts = zqtest::LetterTexts<27>();
    const auto r = texts.ToRecord<StockOrderRecord>(p);

    constexpr int kRounds = 300;
    constexpr int kThreads = 4;
    constexpr int kOrdersEach = 20;
    std::atomic<int> nFailed{0};
    std::atomic<int64_t> nSlowestUs{0};
    for (int nRound = 0; nRound < kRounds && nFailed == 0; ++nRound) {
        // One renegotiation per round: a HelloRequest that comes while one is
        // under way is not another.
        const int nDone = peer.Renegotiations();
        ASSERT_TRUE(peer.Renegotiate()) << "round " << nRound;
        std::vector<std::thread> vThreads;
        for (int i = 0; i < kThreads; ++i) {
            vThreads.emplace_back([&] {
                for (int n = 0; n < kOrdersEach; ++n) {
                    const auto t0 = std::chrono::steady_clock::now();
                    if (SendStockOrder(&r) != 0) ++nFailed;
                    const int64_t nUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                            std::chrono::steady_clock::now() - t0)
                                            .count();
                    int64_t nSeen = nSlowestUs.load();
                    while (nUs > nSeen && !nSlowestUs.compare_exchange_weak(nSeen, nUs)) {
                    }
                }
            });
        }
        for (auto& th : vThreads) th.join();
        const auto tEnd = std::chrono::steady_clock::now() + 5s;
        while (peer.Renegotiations() == nDone && std::chrono::steady_clock::now() < tEnd)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(nFailed.load(), 0);
    EXPECT_LT(nSlowestUs.load(), 500000) << "slowest send " << nSlowestUs.load() << " us";
    EXPECT_EQ(IsConnect(p), 2);
    EXPECT_TRUE(CallbackLog::Get().Of("ssl_disconnect_event_handler").empty());
    EXPECT_EQ(peer.Renegotiations(), kRounds) << "each round's renegotiation completed";
    ASSERT_TRUE(peer.WaitForFrames(static_cast<size_t>(kRounds * kThreads * kOrdersEach), 10s));
}

// The proxy renegotiates every 50 ms while host threads send without pause. A
// slow reader leaves the client's records partly written when the proxy asks,
// and the handshake can start only once such a record is out.
TEST_F(Renegotiation, FrequentRenegotiationsDuringSteadySendingKeepTheLink) {
    struct Case {
        const char* pszName;
        std::chrono::microseconds readPause;
        bool bAnswer;
        int nThreads;
    };
    const Case kCases[] = {
        {"slow reader, 1 thread", 200us, false, 1},
        {"slow reader, 4 threads", 200us, false, 4},
        {"fast proxy answering each order, 1 thread", 0us, true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        CallbackLog::Get().Clear();
        PeerOptions stOptions;
        stOptions.readPause = c.readPause;
        stOptions.bAnswerRequests = c.bAnswer;
        stOptions.bNoDelay = true;
        stOptions.bKeepFrames = false;
        TlsTestPeer peer(stOptions);
        EventHandlerTable t = m_stTable;
        t.stock_reply_event_handler = nullptr;  // replies need not be kept
        CZQClient* p = Connect(peer, t, "steady");
        ASSERT_NO_FATAL_FAILURE(LogIn(peer, p));

        const auto texts = zqtest::LetterTexts<27>();
        const auto r = texts.ToRecord<StockOrderRecord>(p);
        std::atomic<bool> bStop{false};
        std::atomic<int> nFailed{0};
        std::atomic<int> nSent{0};
        std::vector<std::thread> vThreads;
        for (int i = 0; i < c.nThreads; ++i)
            vThreads.emplace_back([&] {
                while (!bStop && nFailed == 0) (SendStockOrder(&r) == 0 ? nSent : nFailed)++;
            });
        // At least two seconds of it, and two renegotiations completed.
        const auto tStart = std::chrono::steady_clock::now();
        const auto Going = [&] {
            const auto tNow = std::chrono::steady_clock::now();
            return nFailed == 0 && tNow < tStart + 10s &&
                   (tNow < tStart + 2s || peer.Renegotiations() < 2);
        };
        while (Going()) {
            peer.Renegotiate();  // refused while one is under way
            std::this_thread::sleep_for(50ms);
        }
        bStop = true;
        for (auto& th : vThreads) th.join();
        EXPECT_EQ(nFailed.load(), 0) << "after " << nSent.load() << " orders";
        EXPECT_EQ(IsConnect(p), 2);
        EXPECT_GE(peer.Renegotiations(), 2);
        EXPECT_TRUE(CallbackLog::Get().Of("ssl_disconnect_event_handler").empty());

        // The slow reader has a backlog to read before it sees the close.
        zq::g_nRecvTimeoutMs = 500;
        CloseByInstance(p);
        Forget(p);
        delete p;
        zq::g_nRecvTimeoutMs = kShippedTimeoutMs;
    }
}

}  // namespace
