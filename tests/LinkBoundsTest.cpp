// The bounds of a link's end against a proxy that misbehaves: a close by the
// host ends within one receive time-out whatever the proxy does, a frame that
// has begun is read whole, and a broken TLS layer is found at once. Against
// the TLS test peer, through the C interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ZQProxyLib.h"
#include "platform/Platform.h"
#include "session/Settings.h"
#include "session/ZQClient.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/LinkFixture.h"
#include "tests/support/RequestCalls.h"
#include "tests/support/TestSystem.h"
#include "tests/support/TlsTestPeer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using zqtest::CallbackLog;
using zqtest::PeerOptions;
using zqtest::TlsTestPeer;

int64_t MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// A stock order record whose texts are single letters.
struct StockOrder {
    explicit StockOrder(CZQClient* p) : r(texts.ToRecord<StockOrderRecord>(p)) {}
    const zqtest::Texts<27> texts = zqtest::LetterTexts<27>();
    const StockOrderRecord r;
};

// Sends orders on a thread of its own until one fails or Join is called, and
// keeps when its sends last returned.
class Sender {
public:
    explicit Sender(CZQClient* p) : m_order(p) {
        m_thread = std::thread([this] {
            while (!m_bStop) {
                const int n = SendStockOrder(&m_order.r);
                m_nLastReturnNs = Clock::now().time_since_epoch().count();
                if (n != 0) break;
            }
        });
    }
    ~Sender() { Join(); }
    void Join() {
        m_bStop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    // Waits until a send has not returned for quiet: one is held.
    bool WaitUntilHeld(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
        const auto tEnd = Clock::now() + timeout;
        while (Clock::now() < tEnd) {
            const int64_t nLast = m_nLastReturnNs;
            if (nLast != 0 && Clock::now().time_since_epoch().count() - nLast >
                                  std::chrono::nanoseconds(quiet).count())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    Clock::time_point LastReturn() const {
        return Clock::time_point(Clock::duration(m_nLastReturnNs.load()));
    }

private:
    StockOrder m_order;
    std::atomic<bool> m_bStop{false};
    std::atomic<int64_t> m_nLastReturnNs{0};
    std::thread m_thread;
};

class LinkBounds : public zqtest::LinkFixture {
protected:
    CZQClient* ConnectAndLogIn(TlsTestPeer& peer, const char* pszID) {
        CZQClient* p = Connect(peer, m_stTable, pszID);
        LogIn(peer, p);
        return p;
    }
    void CloseWithin(const char* pszWhen);
};

// ---- a close by the host ----------------------------------------------------

constexpr int kRecvMs = 1000;
// Longer than the receive time-out: a send that ran to its own time-out after
// a close would show.
constexpr int kSendMs = 3000;
// What scheduling may add to the bound, sanitizers included.
constexpr int kSlackMs = 700;

// What a round runs beside the test: host sends, and the peer's own script.
struct Background {
    std::unique_ptr<Sender> pSender;
    std::thread peerScript;
    ~Background() {
        if (peerScript.joinable()) peerScript.join();
    }
};

struct Misbehaviour {
    const char* pszName;
    PeerOptions stOptions;
    // Runs after login; returns once the close is due.
    std::function<void(TlsTestPeer&, CZQClient*, Background&)> fnBeforeClose;
    int nRounds;
};

PeerOptions Answering(int nReplies) {
    PeerOptions o;
    o.bAnswerRequests = true;
    o.nRepliesPerRequest = nReplies;
    o.bNoDelay = true;
    return o;
}

PeerOptions Flooding() {
    PeerOptions o;
    o.bFloodAfterEnd = true;
    return o;
}

const Misbehaviour kMisbehaviours[] = {
    {"trickles a reply, a byte every 50 ms", {},
     [](TlsTestPeer& peer, CZQClient*, Background& bg) {
         ASSERT_TRUE(peer.Send("\x1B\x02"));
         bg.peerScript = std::thread([&peer] {
             // Ends when the client has gone and the peer refuses.
             for (int i = 0; i < 912 && peer.Send("0"); ++i) std::this_thread::sleep_for(50ms);
         });
         std::this_thread::sleep_for(300ms);
     },
     1},
    {"stops reading while a host thread sends", {},
     [](TlsTestPeer& peer, CZQClient* p, Background& bg) {
         peer.StopReading();
         bg.pSender = std::make_unique<Sender>(p);
         ASSERT_TRUE(bg.pSender->WaitUntilHeld(300ms, 5s));
     },
     1},
    {"stalls between a reply's header and its body", {},
     [](TlsTestPeer& peer, CZQClient*, Background&) {
         ASSERT_TRUE(peer.Send("\x1B\x02"));
         std::this_thread::sleep_for(200ms);
     },
     1},
    {"floods bytes after the client's end of stream", Flooding(),
     [](TlsTestPeer&, CZQClient*, Background&) {}, 1},
    {"answers each order three times during a burst", Answering(3),
     [](TlsTestPeer&, CZQClient* p, Background& bg) {
         bg.pSender = std::make_unique<Sender>(p);
         std::this_thread::sleep_for(150ms);
     },
     4},
    {"renegotiates while a host thread sends", Answering(1),
     [](TlsTestPeer& peer, CZQClient* p, Background& bg) {
         bg.pSender = std::make_unique<Sender>(p);
         std::this_thread::sleep_for(20ms);
         peer.Renegotiate();
     },
     8},
    // Two misbehaviours at once: the renegotiation can never end.
    {"renegotiates, then stops reading while a host thread sends", Answering(1),
     [](TlsTestPeer& peer, CZQClient* p, Background& bg) {
         bg.pSender = std::make_unique<Sender>(p);
         std::this_thread::sleep_for(20ms);
         peer.Renegotiate();
         peer.StopReading();
         std::this_thread::sleep_for(300ms);
     },
     2},
    {"resets the connection during the close's drain", Flooding(),
     [](TlsTestPeer& peer, CZQClient*, Background& bg) {
         bg.peerScript = std::thread([&peer] {
             std::this_thread::sleep_for(150ms);
             peer.Reset();
         });
     },
     1},
};

// Each misbehaviour in turn: the disconnect callback, a send in progress and
// the freeing of the client all keep the close's bound.
void LinkBounds::CloseWithin(const char* pszWhen) {
    for (const Misbehaviour& m : kMisbehaviours) {
        for (int nRound = 0; nRound < m.nRounds; ++nRound) {
            SCOPED_TRACE(std::string(m.pszName) + ", round " + std::to_string(nRound) + pszWhen);
            CallbackLog::Get().Clear();
            TlsTestPeer peer(m.stOptions);
            CZQClient* p = ConnectAndLogIn(peer, "bound");
            Background bg;
            m.fnBeforeClose(peer, p, bg);

            const auto tClose = Clock::now();
            ASSERT_EQ(CloseByInstance(p), 1);
            ASSERT_TRUE(CallbackLog::Get().WaitForSlot("ssl_disconnect_event_handler", 1, 60s));
            EXPECT_LE(MsSince(tClose), kRecvMs + kSlackMs) << "disconnect callback after the close";
            if (bg.pSender) {
                bg.pSender->Join();
                const auto nSendMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         bg.pSender->LastReturn() - tClose)
                                         .count();
                EXPECT_LE(nSendMs, kRecvMs + kSlackMs) << "the send in progress at the close";
            }
            // The old client's threads have ended, so freeing it does not wait.
            const auto tCreate = Clock::now();
            CZQClient* pOld = p;
            ASSERT_EQ(CreateClientInstance(&m_stTable, &p, "bound"), 0);
            EXPECT_LE(MsSince(tCreate), kSlackMs);
            std::replace(m_vClients.begin(), m_vClients.end(), pOld, p);
        }
    }
}

TEST_F(LinkBounds, EveryPartOfACloseEndsWithinOneReceiveTimeOut) {
    zq::g_nRecvTimeoutMs = kRecvMs;
    zq::g_nSendTimeoutMs = kSendMs;
    CloseWithin("");
    // Signals that interrupt the waits of every thread must not stretch them.
    const zqtest::SignalStorm storm(5ms);
    if (storm.Active()) CloseWithin(", with signals");
}

// ---- a frame that has begun is read whole -------------------------------------

std::string StockReplyBody() {
    std::string s = "000";
    s.resize(912, '\0');
    return s;
}

TEST_F(LinkBounds, ACloseBetweenAHeadersTwoBytesStillDeliversThatReply) {
    TlsTestPeer peer;
    CZQClient* p = ConnectAndLogIn(peer, "split");
    ASSERT_TRUE(peer.Send("\x1B"));
    std::this_thread::sleep_for(100ms);  // the reader has the first byte, waits for the second
    ASSERT_EQ(CloseByInstance(p), 1);
    ASSERT_TRUE(peer.Send("\x02" + StockReplyBody()));
    EXPECT_TRUE(CallbackLog::Get().WaitForSlot("stock_reply_event_handler", 1, 5s));
    EXPECT_TRUE(CallbackLog::Get().WaitForSlot("ssl_disconnect_event_handler", 1, 6s));
}

std::atomic<int64_t> g_tFakeNow{1'000'000};

TEST_F(LinkBounds, AHeartbeatLossDeclaredOnAHeadersFirstByteStillQueuesThatFrame) {
    plat::SetWallClockSource([] { return g_tFakeNow.load(); });
    PeerOptions stOptions;
    stOptions.bAnswerHeartbeats = false;
    TlsTestPeer peer(stOptions);
    CZQClient* p = ConnectAndLogIn(peer, "beat");  // both stamps: the construction's second
    size_t nReplies = 0;
    const auto Reply = [&] {
        ASSERT_TRUE(peer.SendFrame(0x02, "000"));
        ASSERT_TRUE(CallbackLog::Get().WaitForSlot("stock_reply_event_handler", ++nReplies, 5s));
    };
    // A request from the proxy moves the last request ahead of the last answer.
    g_tFakeNow += 1;
    ASSERT_TRUE(peer.SendFrame('0', "HTBT"));
    ASSERT_TRUE(peer.WaitForFrames(2, 5s));  // the connect's request, the client's answer
    // Two replies long after it, with no answer between, are two triggers.
    for (int i = 0; i < 2; ++i) {
        g_tFakeNow += 10;
        Reply();
    }
    ASSERT_TRUE(peer.WaitForFrames(4, 5s)) << "the clock's two requests";
    ASSERT_EQ(IsConnect(p), 2);
    // The third trigger comes with a reply's first byte alone: the link is lost
    // there, and that reply is still read and handed on.
    g_tFakeNow += 10;
    ASSERT_TRUE(peer.Send("\x1B"));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(IsConnect(p), 3);
    ASSERT_TRUE(peer.Send("\x02" + StockReplyBody()));
    EXPECT_TRUE(CallbackLog::Get().WaitForSlot("stock_reply_event_handler", nReplies + 1, 5s));
    EXPECT_TRUE(CallbackLog::Get().WaitForRecord("OnHeartbeatLost", 5s));
    plat::SetWallClockSource(nullptr);
}

// ---- the reader never waits behind a send ---------------------------------------

TEST_F(LinkBounds, TheClocksRequestDoesNotHoldTheReaderBehindAHeldSend) {
    zq::g_nRecvTimeoutMs = 1000;
    TlsTestPeer peer;
    CZQClient* p = ConnectAndLogIn(peer, "held");
    peer.StopReading();
    Sender sender(p);
    ASSERT_TRUE(sender.WaitUntilHeld(300ms, 5s));
    // A header read times out meanwhile: the clock's first request is due
    // while the send holds the lock, for up to its 5 s.
    std::this_thread::sleep_for(1300ms);
    const auto tReply = Clock::now();
    ASSERT_TRUE(peer.SendFrame(0x02, "000"));
    EXPECT_TRUE(CallbackLog::Get().WaitForSlot("stock_reply_event_handler", 1, 10s));
    EXPECT_LE(MsSince(tReply), 500) << "the reply reached the host while the send was held";
    EXPECT_EQ(IsConnect(p), 2);
    CloseByInstance(p);  // the held send ends with the close
}

// ---- a TLS layer that has failed ------------------------------------------------

TEST_F(LinkBounds, ACorruptRecordFailsSendsAtOnceAndTheFailedWriteTakesTheLinkDown) {
    struct Case {
        int nSenders;
        bool bRenegotiating;  // the record comes while a renegotiation is under way
    };
    for (const Case& c : {Case{0, false}, Case{2, false}, Case{2, true}}) {
        SCOPED_TRACE(std::to_string(c.nSenders) + " host threads sending" +
                     (c.bRenegotiating ? ", renegotiating" : ""));
        CallbackLog::Get().Clear();
        TlsTestPeer peer;
        CZQClient* p = ConnectAndLogIn(peer, "corrupt");
        std::vector<std::unique_ptr<Sender>> vSenders;
        for (int i = 0; i < c.nSenders; ++i) vSenders.push_back(std::make_unique<Sender>(p));
        std::this_thread::sleep_for(50ms);
        if (c.bRenegotiating) {
            ASSERT_TRUE(peer.Renegotiate());
        }
        const auto tCorrupt = Clock::now();
        ASSERT_TRUE(peer.SendCorruptRecord());
        // The shipped time-outs are 5 s: neither a send nor the loss waits for them.
        ASSERT_TRUE(CallbackLog::Get().WaitForSlot("ssl_disconnect_event_handler", 1, 15s));
        EXPECT_LE(MsSince(tCorrupt), 1500) << "disconnect callback after the corrupt record";
        for (auto& pSender : vSenders) {
            pSender->Join();
            EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(pSender->LastReturn() -
                                                                            tCorrupt)
                          .count(),
                      1500)
                << "the failed send";
        }
        // The reason is the failed write, not a heartbeat found missing later.
        ASSERT_TRUE(CallbackLog::Get().WaitForRecord("SSLSendAll_SetOffline", 5s));
        EXPECT_TRUE(CallbackLog::Get().RecordsContaining("OnHeartbeatLost").empty());
        CloseByInstance(p);
        Forget(p);
        delete p;
    }
}

}  // namespace
