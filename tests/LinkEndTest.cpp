// How a link ends: a close by the host after a burst of orders, a close of an
// idle client, and host callbacks that throw on the client's threads. Against
// the TLS test peer, through the C interface.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ZQProxyLib.h"
#include "session/Registry.h"
#include "session/Settings.h"
#include "session/ZQClient.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/Descriptors.h"
#include "tests/support/LinkFixture.h"
#include "tests/support/RequestCalls.h"
#include "tests/support/TestSockets.h"
#include "tests/support/TlsTestPeer.h"

namespace {

using namespace std::chrono_literals;
using zqtest::CallbackLog;
using zqtest::PeerOptions;
using zqtest::ResultBody;
using zqtest::TlsTestPeer;

class LinkEnd : public zqtest::LinkFixture {};

size_t FramesOfType(TlsTestPeer& peer, unsigned char uType) {
    size_t n = 0;
    for (const auto& f : peer.Frames()) n += f.uType == uType;
    return n;
}

TEST_F(LinkEnd, OrdersThatReturnedZeroReachTheProxyWhenTheHostClosesAtOnce) {
    // The proxy answers every order, so at the close the client's side holds
    // replies it has not read, while the proxy has orders it has not read yet.
    constexpr int kOrders = 2000;
    std::vector<std::string> vTexts(27);
    for (size_t i = 0; i < vTexts.size(); ++i) vTexts[i] = std::string(1, static_cast<char>('A' + i));
    for (int nRound = 0; nRound < 3; ++nRound) {
        SCOPED_TRACE(nRound);
        PeerOptions stOptions;
        stOptions.bAnswerRequests = true;
        TlsTestPeer peer(stOptions);
        const std::string strID = "burst" + std::to_string(nRound);
        CZQClient* p = Connect(peer, m_stTable, strID.c_str());
        LogIn(peer, p);
        StockOrderRecord r{p, {}};
        for (size_t i = 0; i < vTexts.size(); ++i) r.apszText[i] = vTexts[i].c_str();
        for (int i = 0; i < kOrders; ++i) ASSERT_EQ(SendStockOrder(&r), 0) << i;
        ASSERT_EQ(CloseByInstance(p), 1);
        ASSERT_TRUE(peer.WaitForClientGone(10s));
        EXPECT_EQ(FramesOfType(peer, 0x01), static_cast<size_t>(kOrders));
        EXPECT_TRUE(peer.Unparsed().empty());
    }
}

TEST_F(LinkEnd, ClosingAnIdleClientEndsItAtOnceAndFreesItsID) {
    TlsTestPeer peer;
    CZQClient* p = Connect(peer, m_stTable, "idle");
    LogIn(peer, p);
    ASSERT_TRUE(peer.WaitForFrames(1, 5s));      // the connect's heartbeat request...
    ASSERT_TRUE(CallbackLog::Get().WaitForSlot("heartbeat_event_handler", 2, 5s));  // ... answered
    std::this_thread::sleep_for(50ms);  // the reader waits for the next header

    const auto tClose = std::chrono::steady_clock::now();
    ASSERT_EQ(CloseByInstance(p), 1);
    ASSERT_TRUE(CallbackLog::Get().WaitForSlot("ssl_disconnect_event_handler", 1, 6s));
    const auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - tClose)
                         .count();
    // The receive time-out is the shipped 5 s: the wait must have been cut short.
    EXPECT_LT(nMs, 100) << "disconnect callback " << nMs << " ms after the close";
    CZQClient* pNext = nullptr;
    EXPECT_EQ(CreateClientInstance(&m_stTable, &pNext, "idle"), 0) << "the ID is free again";
    m_vClients.push_back(pNext);
    EXPECT_TRUE(peer.WaitForClientGone(5s));
}

// ---- what a close leaves to be delivered -----------------------------------------

std::mutex g_mtxHold;
std::condition_variable g_cvHold;
bool g_bHolding = false;  // the first reply's callback has begun
bool g_bRelease = false;

// Logs each stock reply; the one of code "001" waits until the test releases it.
void ZQ_CALL HoldFirstReply(const char* id, const char* code, const char*, const char*,
                            const char*, const char*, const char*, const char*) {
    CallbackLog::Get().Add({"stock_reply_event_handler", id, {code}});
    if (std::string(code) != "001") return;
    std::unique_lock<std::mutex> lock(g_mtxHold);
    g_bHolding = true;
    g_cvHold.notify_all();
    g_cvHold.wait_for(lock, 10s, [] { return g_bRelease; });
}

size_t QueuedFrames(CZQClient* p) {
    std::lock_guard<std::mutex> lock(p->m_mtxQueue);
    return p->m_queFrames.size();
}

void ReleaseFirstReply() {
    {
        std::lock_guard<std::mutex> lock(g_mtxHold);
        g_bRelease = true;
    }
    g_cvHold.notify_all();
}

// The first reply's callback holds the dispatcher; the second reply is then
// received whole and waits in the queue when the host closes. A third, which
// the proxy sends after the close, reaches the socket while the client reads
// its last bytes.
TEST_F(LinkEnd, AfterACloseWhatWasReceivedIsDeliveredAndWhatFollowsIsDropped) {
    zq::g_nRecvTimeoutMs = 1000;  // how long the client waits for a proxy that does not close
    g_bHolding = g_bRelease = false;
    struct Release {
        ~Release() { ReleaseFirstReply(); }
    } stRelease;
    TlsTestPeer peer;
    EventHandlerTable t = m_stTable;
    t.stock_reply_event_handler = HoldFirstReply;
    CZQClient* p = Connect(peer, t, "held");
    LogIn(peer, p);
    ASSERT_TRUE(peer.SendFrame(0x02, "001"));
    ASSERT_TRUE(peer.SendFrame(0x02, "002"));
    {
        std::unique_lock<std::mutex> lock(g_mtxHold);
        ASSERT_TRUE(g_cvHold.wait_for(lock, 5s, [] { return g_bHolding; }));
    }
    const auto tEnd = std::chrono::steady_clock::now() + 5s;
    while (QueuedFrames(p) == 0 && std::chrono::steady_clock::now() < tEnd)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(QueuedFrames(p), 1u);
    // The proxy neither reads nor closes, so the client is still there to read
    // what comes after the close. A peer that does not read learns of the
    // client's end of stream only where it shows as a hang-up, and then leaves
    // before anything can follow the close.
    peer.StopReading();
    ASSERT_EQ(CloseByInstance(p), 1);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(peer.SendFrame(0x02, "003") || zqtest::kHangupAtEndOfStream);
    ASSERT_TRUE(CallbackLog::Get().WaitForSlot("ssl_disconnect_event_handler", 1, 10s));
    ReleaseFirstReply();
    // Freed once its threads have ended: no callback of it comes after that.
    CZQClient* pVar = p;
    ASSERT_EQ(CreateClientInstance(&m_stTable, &pVar, "next"), 0);
    m_vClients.back() = pVar;

    std::vector<std::string> vOrder;
    for (const auto& c : CallbackLog::Get().All()) {
        if (c.strSlot == "ssl_disconnect_event_handler") vOrder.push_back("disconnect");
        if (c.strSlot == "stock_reply_event_handler") vOrder.push_back(c.vArgs[0]);
    }
    EXPECT_EQ(vOrder, (std::vector<std::string>{"001", "disconnect", "002"}));
}

// ---- what a dispatcher callback may do ----------------------------------------------

struct FromReply {
    CZQClient* pClient = nullptr;
    CZQClient* pOther = nullptr;
    int nSent = -99, nCreated = -99, nClosed = -99;
    std::atomic<bool> bDone{false};
} g_stFromReply;

// A reply's callback sends on its own client, creates a client of another
// user and closes its own: no lock of the library is held there.
void ZQ_CALL SendCreateAndClose(const char*, const char*, const char*, const char*, const char*,
                                const char*, const char*, const char*) {
    if (g_stFromReply.bDone) return;
    const auto texts = zqtest::LetterTexts<27>();
    const auto r = texts.ToRecord<StockOrderRecord>(g_stFromReply.pClient);
    g_stFromReply.nSent = SendStockOrder(&r);
    EventHandlerTable t = zqtest::RecordingTable();
    g_stFromReply.nCreated = CreateClientInstance(&t, &g_stFromReply.pOther, "other");
    g_stFromReply.nClosed = CloseByInstance(g_stFromReply.pClient);
    g_stFromReply.bDone = true;
}

TEST_F(LinkEnd, ADispatcherCallbackMaySendCreateAndClose) {
    g_stFromReply.pOther = nullptr;
    g_stFromReply.bDone = false;
    TlsTestPeer peer;
    EventHandlerTable t = m_stTable;
    t.stock_reply_event_handler = SendCreateAndClose;
    g_stFromReply.pClient = Connect(peer, t, "caller");
    LogIn(peer, g_stFromReply.pClient);
    ASSERT_TRUE(peer.SendFrame(0x02, "000"));
    ASSERT_TRUE(CallbackLog::Get().WaitForSlot("ssl_disconnect_event_handler", 1, 10s));
    ASSERT_TRUE(g_stFromReply.bDone);
    EXPECT_EQ(g_stFromReply.nSent, 0);
    EXPECT_EQ(g_stFromReply.nCreated, 0);
    EXPECT_EQ(g_stFromReply.nClosed, 1);
    if (g_stFromReply.pOther != nullptr) m_vClients.push_back(g_stFromReply.pOther);
    ASSERT_TRUE(peer.WaitForClientGone(10s));
    EXPECT_EQ(FramesOfType(peer, 0x01), 1u) << "the order written from the callback";
}

// ---- host callbacks that throw on a client thread ------------------------------

std::thread::id g_idHostThread;
std::atomic<int> g_nThrown{0};

// Throws off the test's own thread only: the host's calls into the library
// are not under test here.
void ThrowOnClientThread() {
    if (std::this_thread::get_id() == g_idHostThread) return;
    ++g_nThrown;
    throw std::runtime_error("host callback failed");
}
void ZQ_CALL ThrowResultToken(const char*, int32_t*, const char*) { ThrowOnClientThread(); }
void ZQ_CALL ThrowResult(const char*, int32_t*) { ThrowOnClientThread(); }
void ZQ_CALL ThrowDisconnect(const char*) { ThrowOnClientThread(); }
void ZQ_CALL ThrowReply(const char*, const char*, const char*, const char*, const char*,
                        const char*) {
    ThrowOnClientThread();
}
void ZQ_CALL ThrowStockReply(const char*, const char*, const char*, const char*, const char*,
                             const char*, const char*, const char*) {
    ThrowOnClientThread();
}
void ZQ_CALL ThrowTwoTexts(const char*, const char*) { ThrowOnClientThread(); }
void ZQ_CALL ThrowThreeTexts(const char*, const char*, const char*) { ThrowOnClientThread(); }

struct ThrowingSlot {
    const char* pszSlot;
    void (*pfnInstall)(EventHandlerTable&);
    // What makes the proxy side call the slot; null: the connect itself does.
    std::function<void(TlsTestPeer&, CZQClient*)> fnTrigger;
};

void SendFrame(TlsTestPeer& peer, unsigned char uType, const std::string& strBody = "000") {
    peer.SendFrame(uType, strBody);
}

const ThrowingSlot kThrowingSlots[] = {
    {"login_result_event_handler", [](EventHandlerTable& t) { t.login_result_event_handler = ThrowResultToken; },
     [](TlsTestPeer& peer, CZQClient*) { SendFrame(peer, 0x21); }},
    {"session_result_event_handler", [](EventHandlerTable& t) { t.session_result_event_handler = ThrowResult; },
     [](TlsTestPeer& peer, CZQClient*) { SendFrame(peer, 0x23); }},
    {"token_result_event_handler", [](EventHandlerTable& t) { t.token_result_event_handler = ThrowResultToken; },
     [](TlsTestPeer& peer, CZQClient*) { SendFrame(peer, 0x25); }},
    {"ssl_disconnect_event_handler", [](EventHandlerTable& t) { t.ssl_disconnect_event_handler = ThrowDisconnect; },
     [](TlsTestPeer& peer, CZQClient*) { peer.Close(); }},
    {"stock_reply_event_handler", [](EventHandlerTable& t) { t.stock_reply_event_handler = ThrowStockReply; },
     [](TlsTestPeer& peer, CZQClient*) { SendFrame(peer, 0x02); }},
    {"futures_reply_event_handler", [](EventHandlerTable& t) { t.futures_reply_event_handler = ThrowReply; },
     [](TlsTestPeer& peer, CZQClient*) { SendFrame(peer, 0x06); }},
    {"oversea_futures_reply_event_handler",
     [](EventHandlerTable& t) { t.oversea_futures_reply_event_handler = ThrowReply; },
     [](TlsTestPeer& peer, CZQClient*) { SendFrame(peer, 0x10); }},
    {"oversea_stock_reply_event_handler",
     [](EventHandlerTable& t) { t.oversea_stock_reply_event_handler = ThrowReply; },
     [](TlsTestPeer& peer, CZQClient*) { SendFrame(peer, 0x12); }},
    {"oversea_bond_reply_event_handler",
     [](EventHandlerTable& t) { t.oversea_bond_reply_event_handler = ThrowReply; },
     [](TlsTestPeer& peer, CZQClient*) { SendFrame(peer, 0x14); }},
    {"split_reply_event_handler", [](EventHandlerTable& t) { t.split_reply_event_handler = ThrowReply; },
     [](TlsTestPeer& peer, CZQClient*) { SendFrame(peer, 0x51); }},
    {"going_disconnect_event_handler",
     [](EventHandlerTable& t) { t.going_disconnect_event_handler = ThrowTwoTexts; },
     [](TlsTestPeer& peer, CZQClient*) { SendFrame(peer, '2', "A"); }},
    // The answer to the connect's heartbeat request reaches it on the dispatcher.
    {"heartbeat_event_handler", [](EventHandlerTable& t) { t.heartbeat_event_handler = ThrowThreeTexts; },
     nullptr},
    // Records of the reader's reads, once the switch is on.
    {"record_event_handler", [](EventHandlerTable& t) { t.record_event_handler = ThrowThreeTexts; },
     [](TlsTestPeer& peer, CZQClient* p) {
         SetRecordSwitch(p, "1");
         SendFrame(peer, 0x02);
     }},
};

TEST_F(LinkEnd, AHostCallbackThatThrowsOnAClientThreadLeaksNothing) {
    g_idHostThread = std::this_thread::get_id();
    const int nDescriptors = zqtest::OpenDescriptorCount();
    for (const ThrowingSlot& slot : kThrowingSlots) {
        SCOPED_TRACE(slot.pszSlot);
        g_nThrown = 0;
        {
            TlsTestPeer peer;
            EventHandlerTable t = zqtest::RecordingTable();
            slot.pfnInstall(t);
            CZQClient* p = Connect(peer, t, "thrower");
            if (slot.fnTrigger) slot.fnTrigger(peer, p);
            const auto tEnd = std::chrono::steady_clock::now() + 5s;
            while ((g_nThrown == 0 || IsConnect(p) != 3) && std::chrono::steady_clock::now() < tEnd)
                std::this_thread::sleep_for(5ms);
            EXPECT_GE(g_nThrown.load(), 1);
            EXPECT_EQ(IsConnect(p), 3) << "the client went offline";
            // Freeing waits for the client's threads: they all ended.
            m_vClients.pop_back();
            delete p;
            std::lock_guard<std::mutex> lock(g_mtxLoginID);
            g_setLoginID.clear();
        }
        // The link, the probe's socket and the client's own descriptors are all
        // closed; LeakSanitizer checks the memory when the process ends.
        EXPECT_EQ(zqtest::OpenDescriptorCount(), nDescriptors);
    }
}

}  // namespace
