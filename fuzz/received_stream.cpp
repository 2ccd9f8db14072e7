// A received byte stream through the real connect, reader and dispatcher.
//
// Each input is a flags byte and the stream. A client connects to a TLS peer
// of this file on 127.0.0.1; the peer waits for the connect's heartbeat
// request, sends the stream, then ends the link in one of two ways:
// - a TLS close, after which it drains whatever the client writes until the
//   client closes. The peer never closes first, so a write of the client (a
//   heartbeat answer) cannot fail and cut the stream short: every whole frame
//   of the stream must reach the host.
// - a reset. A heartbeat answer written after it fails and takes the client
//   offline before it has read the rest, so the host sees the frames of a
//   leading part of the stream.
// Not the tests' scriptable peer: it closes the socket right after its TLS
// close, so a heartbeat answer that reaches it later is reset and would cut
// the stream short at random.
//
// Checked: the callbacks of the frames, in order, each text within its field
// and equal to the field's bytes; texts of records bounded; exactly one
// disconnect, and only after the whole stream was sent.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZQProxyLib.h"
#include "platform/Platform.h"
#include "protocol/FrameTypes.h"
#include "session/Settings.h"
#include "session/ZQClient.h"
#include "tests/support/TestPki.h"
#include "tests/support/TestSockets.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kWait = 10s;  // for anything that should take milliseconds
constexpr size_t kRecordBound = 4 * kFrameBufferSize;

[[noreturn]] void Fail(const std::string& strWhat) {
    std::fprintf(stderr, "received stream: %s\n", strWhat.c_str());
    std::abort();
}

// ---- what the host sees -----------------------------------------------------

struct Event {
    std::string strSlot;
    std::vector<std::string> vArgs;
};

std::mutex g_mtx;  // guards everything below
std::condition_variable g_cv;
std::vector<Event> g_vEvents;
int g_nDisconnects = 0;
std::atomic<bool> g_bStreamSent{false};

void Add(Event e) {
    std::lock_guard<std::mutex> lock(g_mtx);
    g_vEvents.push_back(std::move(e));
    g_cv.notify_all();
}

// A callback text, checked to end within nWidth bytes.
std::string Text(const char* pszSlot, const char* psz, size_t nWidth) {
    if (psz == nullptr) Fail(std::string(pszSlot) + ": a null text");
    const size_t n = std::strlen(psz);
    if (n > nWidth) Fail(std::string(pszSlot) + ": a text of " + std::to_string(n) + " bytes");
    return std::string(psz, n);
}

void CheckID(const char* pszSlot, const char* pszID) {
    if (Text(pszSlot, pszID, 2) != "U1") Fail(std::string(pszSlot) + ": login ID");
}

// The widths of an order reply's fields: code, message, texts A to E.
constexpr size_t kReplyWidths[] = {4, 512, 20, 20, 100, 1, 8};
constexpr size_t kReplyOffsets[] = {0, 4, 516, 536, 556, 656, 657};

template <size_t N>
void AddReply(const char* pszSlot, const char* pszID, const char* const (&apsz)[N]) {
    CheckID(pszSlot, pszID);
    Event e{pszSlot, {}};
    for (size_t i = 0; i < N; ++i) e.vArgs.push_back(Text(pszSlot, apsz[i], kReplyWidths[i]));
    Add(std::move(e));
}

void AddResult(const char* pszSlot, const char* pszID, const int32_t* pnResult, int nOther,
               const char* pszToken) {
    CheckID(pszSlot, pszID);
    if (pnResult == nullptr || *pnResult < 0 || *pnResult > nOther)
        Fail(std::string(pszSlot) + ": result out of its table");
    Event e{pszSlot, {}};
    if (pszToken != nullptr) e.vArgs.push_back(Text(pszSlot, pszToken, 100));
    Add(std::move(e));
}

EventHandlerTable HostTable() {
    EventHandlerTable t{};
    t.login_result_event_handler = [](const char* pszID, int32_t* pn, const char* pszToken) {
        AddResult("login", pszID, pn, 11, pszToken);
    };
    t.session_result_event_handler = [](const char* pszID, int32_t* pn) {
        AddResult("session", pszID, pn, 9, nullptr);
    };
    t.token_result_event_handler = [](const char* pszID, int32_t* pn, const char* pszToken) {
        AddResult("token", pszID, pn, 9, pszToken);
    };
    t.ssl_disconnect_event_handler = [](const char* pszID) {
        CheckID("disconnect", pszID);
        if (!g_bStreamSent.load()) Fail("a disconnect before the end of the stream");
        std::lock_guard<std::mutex> lock(g_mtx);
        ++g_nDisconnects;
        g_cv.notify_all();
    };
    t.stock_reply_event_handler = [](const char* pszID, const char* a, const char* b, const char* c,
                                     const char* d, const char* e, const char* f, const char* g) {
        AddReply("reply 0x02", pszID, {a, b, c, d, e, f, g});
    };
    t.futures_reply_event_handler = [](const char* pszID, const char* a, const char* b,
                                       const char* c, const char* d, const char* e) {
        AddReply("reply 0x06", pszID, {a, b, c, d, e});
    };
    t.oversea_futures_reply_event_handler = [](const char* pszID, const char* a, const char* b,
                                               const char* c, const char* d, const char* e) {
        AddReply("reply 0x10", pszID, {a, b, c, d, e});
    };
    t.oversea_stock_reply_event_handler = [](const char* pszID, const char* a, const char* b,
                                             const char* c, const char* d, const char* e) {
        AddReply("reply 0x12", pszID, {a, b, c, d, e});
    };
    t.oversea_bond_reply_event_handler = [](const char* pszID, const char* a, const char* b,
                                            const char* c, const char* d, const char* e) {
        AddReply("reply 0x14", pszID, {a, b, c, d, e});
    };
    t.split_reply_event_handler = [](const char* pszID, const char* a, const char* b,
                                     const char* c, const char* d, const char* e) {
        AddReply("reply 0x51", pszID, {a, b, c, d, e});
    };
    t.going_disconnect_event_handler = [](const char* pszID, const char* pszReason) {
        CheckID("going disconnect", pszID);
        Add({"going disconnect", {Text("going disconnect", pszReason, 1)}});
    };
    t.heartbeat_event_handler = [](const char* pszID, const char* pszType, const char* pszFrame) {
        CheckID("heartbeat", pszID);
        const std::string strType = Text("heartbeat", pszType, 1);
        const std::string strFrame = Text("heartbeat", pszFrame, 6);
        // Requests come from the connect and, after a slow header, the clock:
        // not from the stream.
        if (strType == "0" && strFrame == "\x1B" "0HTBT") return;
        Add({"heartbeat", {strType, strFrame}});
    };
    t.record_event_handler = [](const char* pszID, const char* pszType, const char* pszLine) {
        CheckID("record", pszID);
        Text("record", pszType, 1);
        if (Text("record", pszLine, kRecordBound).rfind("LibVer=1.0.7, ", 0) != 0)
            Fail("a record line without its head");
    };
    return t;
}

// ---- what the stream holds ---------------------------------------------------

std::string Field(const std::string& strBody, size_t nOffset, size_t nWidth) {
    const std::string str = strBody.substr(nOffset, nWidth);
    return str.substr(0, str.find('\0'));
}

// The callbacks the whole frames of the stream call for, in order: a frame is
// ESC, a type the client receives and its body; any other pair of bytes is
// dropped, and a frame cut off by the end of the stream is no frame.
std::vector<Event> ExpectedEvents(const std::string& strStream) {
    std::vector<Event> v;
    size_t nPos = 0;
    while (nPos + kFrameHeaderLength <= strStream.size()) {
        const unsigned char uEsc = static_cast<unsigned char>(strStream[nPos]);
        const unsigned char uType = static_cast<unsigned char>(strStream[nPos + 1]);
        nPos += kFrameHeaderLength;
        const int nBody = ReceivedBodyLength(uType);
        if (uEsc != kEsc || nBody < 0) continue;
        if (nPos + static_cast<size_t>(nBody) > strStream.size()) break;
        std::string strBody = strStream.substr(nPos, static_cast<size_t>(nBody));
        nPos += static_cast<size_t>(nBody);
        strBody.resize(kFrameBufferSize, '\0');
        auto reply = [&](const char* pszSlot, size_t nFields) {
            Event e{pszSlot, {}};
            for (size_t i = 0; i < nFields; ++i)
                e.vArgs.push_back(Field(strBody, kReplyOffsets[i], kReplyWidths[i]));
            v.push_back(std::move(e));
        };
        switch (uType) {
            case 0x21: v.push_back({"login", {}}); break;
            case 0x23: v.push_back({"session", {}}); break;
            case 0x25: v.push_back({"token", {}}); break;
            case 0x02: case 0x04: reply("reply 0x02", 7); break;
            case 0x06: case 0x08: reply("reply 0x06", 5); break;
            case 0x10: reply("reply 0x10", 5); break;
            case 0x12: reply("reply 0x12", 5); break;
            case 0x14: reply("reply 0x14", 5); break;
            case 0x51: reply("reply 0x51", 5); break;
            case '0':
                if (strBody.compare(0, 4, "HTBT") == 0) v.push_back({"heartbeat", {"0", "\x1B" "1HTBR"}});
                break;
            case '1':
                if (strBody.compare(0, 4, "HTBR") == 0) v.push_back({"heartbeat", {"1", "HTBR"}});
                break;
            case '2': v.push_back({"going disconnect", {Field(strBody, 0, 1)}}); break;
            default: Fail("a received type without a callback in this model");
        }
    }
    return v;
}

// ---- the peer ------------------------------------------------------------------

class Peer {
public:
    Peer() {
        const zqtest::TestPki& pki = zqtest::TestPki::Get();
        m_pCtx = SSL_CTX_new(TLS_server_method());
        if (m_pCtx == nullptr ||
            SSL_CTX_use_certificate_file(m_pCtx, pki.CertFile(zqtest::TestCert::Server).c_str(),
                                         SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_pCtx, pki.KeyFile().c_str(), SSL_FILETYPE_PEM) != 1)
            Fail("peer certificate");
        uint16_t uPort = 0;
        try {
            m_sListen = zqtest::OpenLoopbackSocket(true, uPort);
        } catch (const std::exception&) {
            Fail("peer socket");
        }
        m_strPort = std::to_string(uPort);
        std::thread([this] { Run(); }).detach();  // lives as long as the process
    }
    const std::string& PortText() const { return m_strPort; }

    // The stream for the next client that completes a handshake, and how the
    // link ends after it.
    void Post(std::string strStream, bool bReset) {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_strStream = std::move(strStream);
        m_bReset = bReset;
        m_bServed = false;
    }
    bool WaitServed() {
        std::unique_lock<std::mutex> lock(m_mtx);
        return m_cv.wait_for(lock, kWait, [this] { return m_bServed; });
    }

private:
    // The peer's thread: one connection at a time. A connection that does not
    // complete a handshake (the offline probe's plain connect) is dropped.
    void Run() {
        for (;;) {
            zqtest::PollEntry stListen{m_sListen, zqtest::kPollIn, 0};
            if (zqtest::PollSockets(&stListen, 1, -1) <= 0) continue;
            const plat::Socket s = zqtest::AcceptWaiting(m_sListen);
            if (s == plat::kInvalidSocket) continue;
            plat::SetNonBlocking(s, false);
            plat::SetRecvTimeout(s, static_cast<int>(kWait.count() * 1000));
            plat::SetNoDelay(s);  // the close must not wait for a delayed acknowledgement
            SSL* pSSL = SSL_new(m_pCtx);
            SSL_set_fd(pSSL, static_cast<int>(s));
            const bool bReset =
                Uninterrupted(pSSL, [&] { return SSL_accept(pSSL); }) == 1 && Serve(pSSL);
            ERR_clear_error();
            SSL_free(pSSL);
            if (bReset)
                zqtest::CloseWithReset(s);
            else
                plat::CloseSocket(s);
        }
    }

    // libFuzzer's alarm, which watches for an input that runs too long, also
    // interrupts this thread's blocking calls: one cut short by it is made
    // again. A receive time-out still ends it.
    template <class Call>
    static int Uninterrupted(SSL* pSSL, Call call) {
        for (;;) {
            errno = 0;
            const int rc = call();
            if (rc > 0) return rc;
            const int nClass = SSL_get_error(pSSL, rc);
            if ((nClass != SSL_ERROR_WANT_READ && nClass != SSL_ERROR_WANT_WRITE) || errno != EINTR)
                return rc;
        }
    }

    // True when the link is to end in a reset.
    bool Serve(SSL* pSSL) {
        std::string strStream;
        bool bReset;
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            strStream = m_strStream;
            bReset = m_bReset;
        }
        char abRequest[6];
        if (Uninterrupted(pSSL, [&] { return SSL_read(pSSL, abRequest, sizeof abRequest); }) != 6 ||
            std::memcmp(abRequest, "\x1B" "0HTBT", 6) != 0)
            Fail("the connect's heartbeat request did not come first");
        if (!strStream.empty() &&
            Uninterrupted(pSSL, [&] {
                return SSL_write(pSSL, strStream.data(), static_cast<int>(strStream.size()));
            }) !=
                static_cast<int>(strStream.size()))
            Fail("peer write");
        g_bStreamSent.store(true);
        if (!bReset) {
            SSL_shutdown(pSSL);
            char abDrain[4096];
            while (Uninterrupted(pSSL, [&] { return SSL_read(pSSL, abDrain, sizeof abDrain); }) > 0) {
            }
        }
        std::lock_guard<std::mutex> lock(m_mtx);
        m_bServed = true;
        m_cv.notify_all();
        return bReset;
    }

    SSL_CTX* m_pCtx = nullptr;
    plat::Socket m_sListen = plat::kInvalidSocket;
    std::string m_strPort;
    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::string m_strStream;
    bool m_bReset = false;
    bool m_bServed = false;
};

Peer* g_pPeer = nullptr;

std::string Describe(const Event& e) {
    std::string str = e.strSlot;
    for (const std::string& s : e.vArgs) str += " [" + s.substr(0, 16) + "](" + std::to_string(s.size()) + ")";
    return str;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zqtest::TestPki::Get().TrustTestCa();
    // Nothing in a run waits for the time-outs; shorter ones only bound a fault.
    zq::g_nRecvTimeoutMs = 1000;
    zq::g_nSendTimeoutMs = 2000;
    InitialGlobal();
    g_pPeer = new Peer;  // never freed: its thread runs until the process ends
    return 0;
}

// The first byte: bit 0 turns the record switch on, bit 1 ends the link with a
// reset. The rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize == 0) return 0;
    const bool bRecords = pData[0] & 1;
    const bool bReset = pData[0] & 2;
    const std::string strStream(reinterpret_cast<const char*>(pData) + 1, nSize - 1);
    {
        std::lock_guard<std::mutex> lock(g_mtx);
        g_vEvents.clear();
        g_nDisconnects = 0;
    }
    g_bStreamSent.store(false);
    g_pPeer->Post(strStream, bReset);

    EventHandlerTable stTable = HostTable();
    CZQClient* pClient = nullptr;
    if (CreateClientInstance(&stTable, &pClient, "u1") != 0) Fail("no client");
    pClient->m_bIsSwitchOn.store(bRecords);  // not the export, which writes a console line
    if (ProxyConnect(pClient, "127.0.0.1", g_pPeer->PortText().c_str()) != 0) Fail("no connect");
    {
        std::unique_lock<std::mutex> lock(g_mtx);
        if (!g_cv.wait_for(lock, kWait, [] { return g_nDisconnects > 0; }))
            Fail("no disconnect after the end of the stream");
    }
    if (!g_pPeer->WaitServed()) Fail("the client never closed its end");
    delete pClient;  // waits for the client's threads

    std::lock_guard<std::mutex> lock(g_mtx);
    if (g_nDisconnects != 1) Fail(std::to_string(g_nDisconnects) + " disconnects");
    std::vector<Event> vExpected = ExpectedEvents(strStream);
    // A result's token depends on the client's earlier results: only its
    // bound is checked, in the callback.
    auto same = [](const Event& seen, const Event& want) {
        return seen.strSlot == want.strSlot && (want.vArgs.empty() || seen.vArgs == want.vArgs);
    };
    const size_t nSeen = g_vEvents.size();
    if (bReset && nSeen < vExpected.size()) vExpected.resize(nSeen);
    for (size_t i = 0; i < vExpected.size() || i < nSeen; ++i) {
        if (i < vExpected.size() && i < nSeen && same(g_vEvents[i], vExpected[i])) continue;
        Fail("callback " + std::to_string(i) + ": " +
             (i < g_vEvents.size() ? Describe(g_vEvents[i]) : "none") + "; the stream gives " +
             (i < vExpected.size() ? Describe(vExpected[i]) : "none"));
    }
    return 0;
}
