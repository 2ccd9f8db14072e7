#include "tests/support/TlsTestPeer.h"

#include <openssl/err.h>

#include <stdexcept>

#include "protocol/FrameTypes.h"
#include "protocol/ReplyFrames.h"
#include "tests/support/TestSockets.h"

namespace zqtest {

namespace {

constexpr auto kCommandWait = std::chrono::seconds(10);
const std::string kHeartbeatRequest = "\x1B" "0HTBT";
const std::string kHeartbeatAnswer = "\x1B" "1HTBR";

std::string StockReply() {
    std::string s = "\x1B\x02";
    s += "000";
    s.resize(kFrameHeaderLength + static_cast<size_t>(ReceivedBodyLength(0x02)), '\0');
    return s;
}

void Require(bool bOk, const char* pszWhat) {
    if (!bOk) throw std::runtime_error(std::string("TLS test peer: ") + pszWhat);
}

}  // namespace

std::string ResultBody(const std::string& strCode, const std::string& strToken) {
    std::string s(static_cast<size_t>(ReceivedBodyLength(0x21)), '\0');
    s.replace(kCodeOffset, strCode.size(), strCode);
    s.replace(kTokenOffset, strToken.size(), strToken);
    return s;
}

struct TlsTestPeer::Connection {
    enum class End { Drop, CloseNotify, Reset };
    struct Pending {
        std::string strBytes;
        std::shared_ptr<std::promise<bool>> pDone;  // null for the peer's own answers
        bool bRaw = false;  // straight to the socket, past TLS
    };

    plat::Socket nFd = plat::kInvalidSocket;
    int nClient = 0;
    SSL* pSsl = nullptr;
    std::string strIn;  // received bytes not yet a whole frame
    bool bInSync = true;
    std::deque<Pending> deqSends;
    short nWriteWants = kPollOut;  // what a blocked SSL_write waits for
    // An SSL_write came back unfinished: OpenSSL cannot run a handshake until
    // it is finished.
    bool bWriteUnfinished = false;
    // From our HelloRequest to the client's Finished: the handshake comes back
    // among the records we read, and must find no record of ours unfinished.
    bool bRenegotiating = false;
    int nHandshakes = 0;
    TlsTestPeer* pPeer = nullptr;
    End eEnd = End::Drop;
    std::shared_ptr<std::promise<bool>> pEndDone;  // the Close or Reset that ends it
    bool bClientEnded = false;  // the client's end of stream has come
};

TlsTestPeer::TlsTestPeer(PeerOptions stOptions)
    : m_stOptions(stOptions), m_bAnswering(stOptions.bAnswerHeartbeats) {
    const TestPki& pki = TestPki::Get();
    m_pCtx = SSL_CTX_new(TLS_server_method());
    Require(m_pCtx != nullptr, "SSL_CTX_new");
    SSL_CTX_set_min_proto_version(m_pCtx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(m_pCtx, TLS1_2_VERSION);
    SSL_CTX_set_mode(m_pCtx, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // No client resumes a session (each connect makes a context of its own), so
    // none is cached: a long run of clients leaves the heap as it found it.
    SSL_CTX_set_session_cache_mode(m_pCtx, SSL_SESS_CACHE_OFF);
    Require(SSL_CTX_use_certificate_file(m_pCtx, pki.CertFile(m_stOptions.eCert).c_str(),
                                         SSL_FILETYPE_PEM) == 1 &&
                SSL_CTX_use_PrivateKey_file(m_pCtx, pki.KeyFile().c_str(), SSL_FILETYPE_PEM) == 1 &&
                SSL_CTX_check_private_key(m_pCtx) == 1,
            "certificate and key");

    m_nListen = OpenLoopbackSocket(true, m_uPort);
    Require(MakeSocketPair(m_anWake), "wake sockets");

    m_thread = std::thread(&TlsTestPeer::Run, this);
}

TlsTestPeer::~TlsTestPeer() {
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_bStop = true;
    }
    Wake();
    if (m_thread.joinable()) m_thread.join();
    for (Command& cmd : m_deqCommands) cmd.pDone->set_value(false);
    plat::CloseSocket(m_nListen);
    plat::CloseSocket(m_anWake[0]);
    plat::CloseSocket(m_anWake[1]);
    SSL_CTX_free(m_pCtx);
}

bool TlsTestPeer::WaitForClient(std::chrono::milliseconds timeout, int nClients) {
    std::unique_lock<std::mutex> lock(m_mtx);
    return m_cv.wait_for(lock, timeout, [&] { return m_nClients >= nClients; });
}

bool TlsTestPeer::WaitForClientGone(std::chrono::milliseconds timeout, int nAccepted) {
    std::unique_lock<std::mutex> lock(m_mtx);
    return m_cv.wait_for(lock, timeout, [&] { return m_nAccepted >= nAccepted && !m_bOpen; });
}

int TlsTestPeer::ClientCount() {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_nClients;
}

std::vector<PeerFrame> TlsTestPeer::Frames() {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vFrames;
}

bool TlsTestPeer::WaitForFrames(size_t nFrames, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mtx);
    return m_cv.wait_for(lock, timeout, [&] { return m_vFrames.size() >= nFrames; });
}

std::string TlsTestPeer::Unparsed() {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_strUnparsed;
}

bool TlsTestPeer::Send(const std::string& strBytes, int nClient) {
    return Post(CommandKind::Send, strBytes, nClient);
}

bool TlsTestPeer::SendFrame(unsigned char uType, const std::string& strBody, int nClient) {
    std::string strFrame = strBody;
    const int nBody = ReceivedBodyLength(uType);
    if (nBody >= 0) strFrame.resize(static_cast<size_t>(nBody), '\0');
    strFrame.insert(0, 1, static_cast<char>(uType));
    strFrame.insert(0, 1, static_cast<char>(kEsc));
    return Send(strFrame, nClient);
}

void TlsTestPeer::StopReading() { m_bReading = false; }

void TlsTestPeer::GoSilent() { m_bAnswering = false; }

void TlsTestPeer::Close(int nClient) { Post(CommandKind::Close, std::string(), nClient); }

bool TlsTestPeer::Reset(int nClient) { return Post(CommandKind::Reset, std::string(), nClient); }

bool TlsTestPeer::Renegotiate() { return Post(CommandKind::Renegotiate, std::string()); }

bool TlsTestPeer::SendCorruptRecord() {
    // An application-data record of TLS 1.2 whose bytes are no record's.
    std::string strRecord = "\x17\x03\x03";
    strRecord += '\0';
    strRecord += '\x40';
    strRecord.append(0x40, '\x5A');
    return Post(CommandKind::SendRaw, strRecord);
}

int TlsTestPeer::Renegotiations() { return m_nRenegotiations.load(); }

bool TlsTestPeer::Post(CommandKind eKind, std::string strBytes, int nClient) {
    auto pDone = std::make_shared<std::promise<bool>>();
    std::future<bool> done = pDone->get_future();
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        if (m_bStop) return false;
        m_deqCommands.push_back({eKind, std::move(strBytes), nClient, pDone});
    }
    Wake();
    return done.wait_for(kCommandWait) == std::future_status::ready && done.get();
}

void TlsTestPeer::Wake() {
    const char c = 1;
    plat::Send(m_anWake[1], &c, 1);  // a full buffer is awake already
}

void TlsTestPeer::DrainWake() {
    char aBuf[64];
    while (plat::Recv(m_anWake[0], aBuf, sizeof aBuf) > 0) {
    }
}

// ---- peer thread -------------------------------------------------------------

void TlsTestPeer::Run() {
    // A write to a client that has gone must fail here, not end the process.
    NoBrokenPipeSignalsOnThisThread();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mtx);  // a stop may have ended the last client
            if (m_bStop) return;
        }
        PollEntry aPoll[2] = {{m_nListen, kPollIn, 0}, {m_anWake[0], kPollIn, 0}};
        if (PollSockets(aPoll, 2, -1) < 0) return;
        if (aPoll[1].nReturned != 0) {
            DrainWake();
            if (!TakeCommands(nullptr)) return;
        }
        if (aPoll[0].nReturned & kPollIn) {
            const plat::Socket nFd = AcceptWaiting(m_nListen);
            if (nFd != plat::kInvalidSocket) Serve(nFd);
        }
    }
}

void TlsTestPeer::Serve(plat::Socket nFd) {
    Connection c;
    c.nFd = nFd;
    if (m_stOptions.bNoDelay) plat::SetNoDelay(nFd);
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        ++m_nAccepted;
        m_bOpen = true;
    }
    m_cv.notify_all();
    if (!m_stOptions.bHandshake)
        Stall(c);
    else if (Handshake(c))
        Talk(c);
    EndConnection(c);
}

void TlsTestPeer::MarkConnected(Connection& c) {
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        c.nClient = ++m_nClients;
        m_bConnected = true;
    }
    m_cv.notify_all();
}

// Holds the TCP connection and answers nothing until the client or a command
// ends it. What the client sends is read and dropped, so that its close shows.
void TlsTestPeer::Stall(Connection& c) {
    MarkConnected(c);
    for (;;) {
        short nReturned = 0;
        if (!WaitIo(c, kPollIn, nReturned)) return;
        if (nReturned == 0) continue;
        char aBuf[4096];
        const int n = plat::Recv(c.nFd, aBuf, sizeof aBuf);
        if (n == 0 || (n < 0 && plat::WSAGetLastError() != plat::kWsaEWouldBlock)) return;  // closed or reset
    }
}

bool TlsTestPeer::Handshake(Connection& c) {
    c.pSsl = SSL_new(m_pCtx);
    if (c.pSsl == nullptr || SSL_set_fd(c.pSsl, c.nFd) != 1) return false;
    c.pPeer = this;
    SSL_set_app_data(c.pSsl, &c);
    // Each Finished the client sends after the first ends a renegotiation.
    SSL_set_msg_callback(c.pSsl, [](int bWrite, int, int nContent, const void* pBuf, size_t nLen,
                                    SSL* pSsl, void*) {
        constexpr int kHandshake = 22;
        constexpr unsigned char kFinished = 20;
        if (bWrite || nContent != kHandshake || nLen == 0 ||
            static_cast<const unsigned char*>(pBuf)[0] != kFinished)
            return;
        auto* pConn = static_cast<Connection*>(SSL_get_app_data(pSsl));
        pConn->bRenegotiating = false;
        if (++pConn->nHandshakes >= 2) ++pConn->pPeer->m_nRenegotiations;
    });
    SSL_set_accept_state(c.pSsl);
    for (;;) {
        ERR_clear_error();
        const int rc = SSL_accept(c.pSsl);
        if (rc == 1) break;
        const int nClass = SSL_get_error(c.pSsl, rc);
        if (nClass != SSL_ERROR_WANT_READ && nClass != SSL_ERROR_WANT_WRITE) return false;
        short nReturned = 0;
        if (!WaitIo(c, nClass == SSL_ERROR_WANT_READ ? kPollIn : kPollOut, nReturned)) return false;
    }
    MarkConnected(c);
    return true;
}

void TlsTestPeer::Talk(Connection& c) {
    for (;;) {
        if (c.bClientEnded && m_stOptions.bFloodAfterEnd) return Flood(c);
        if (!WriteSends(c)) return;
        const bool bReading = m_bReading;
        short nEvents = bReading ? kPollIn : 0;
        const bool bHeldBack = !c.bWriteUnfinished && (c.bRenegotiating || SSL_in_init(c.pSsl));
        if (!c.deqSends.empty() && !bHeldBack) nEvents |= c.nWriteWants;
        if (bHeldBack && SSL_want_write(c.pSsl)) nEvents |= kPollOut;
        short nReturned = 0;
        if (!WaitIo(c, nEvents, nReturned)) return;
        if (m_bReading) {
            if (nReturned != 0 && !ReadAvailable(c)) return;
        } else if (nReturned & kPollHangup) {
            return;  // reset while nobody reads
        }
    }
}

// Waits for the connection's events or a command; false when the connection is
// to end.
bool TlsTestPeer::WaitIo(Connection& c, short nEvents, short& nReturned) {
    PollEntry aPoll[2] = {{c.nFd, nEvents, 0}, {m_anWake[0], kPollIn, 0}};
    if (PollSockets(aPoll, 2, -1) < 0) return false;
    nReturned = aPoll[0].nReturned;
    if (aPoll[1].nReturned != 0) {
        DrainWake();
        if (!TakeCommands(&c)) return false;
    }
    return true;
}

bool TlsTestPeer::TakeCommands(Connection* pConn) {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_bStop) return false;
    while (!m_deqCommands.empty()) {
        Command cmd = std::move(m_deqCommands.front());
        m_deqCommands.pop_front();
        // Meant for a client that has gone: not for the one connected now.
        if (cmd.nClient != 0 && (pConn == nullptr || cmd.nClient != pConn->nClient)) {
            cmd.pDone->set_value(false);
            continue;
        }
        if (cmd.eKind == CommandKind::Renegotiate) {
            // A HelloRequest while a renegotiation is under way would make
            // OpenSSL take the client's answer for one the client began.
            const bool bStarted = pConn != nullptr && pConn->pSsl != nullptr && m_bConnected &&
                                  !pConn->bWriteUnfinished && !pConn->bRenegotiating &&
                                  !SSL_renegotiate_pending(pConn->pSsl) &&
                                  !SSL_in_init(pConn->pSsl) && SSL_renegotiate(pConn->pSsl) == 1;
            if (bStarted) {
                // Sends the HelloRequest; the rest comes with the client's answer.
                pConn->bRenegotiating = true;
                ERR_clear_error();
                SSL_do_handshake(pConn->pSsl);
            }
            cmd.pDone->set_value(bStarted);
        } else if (cmd.eKind == CommandKind::Send || cmd.eKind == CommandKind::SendRaw) {
            if (pConn != nullptr && pConn->pSsl != nullptr && m_bConnected)
                pConn->deqSends.push_back({std::move(cmd.strBytes), cmd.pDone,
                                           cmd.eKind == CommandKind::SendRaw});
            else
                cmd.pDone->set_value(false);
        } else if (pConn == nullptr) {
            cmd.pDone->set_value(true);  // nothing to end
        } else {
            pConn->eEnd = cmd.eKind == CommandKind::Close ? Connection::End::CloseNotify
                                                          : Connection::End::Reset;
            pConn->pEndDone = cmd.pDone;
            return false;  // later commands wait for the next client
        }
    }
    return true;
}

bool TlsTestPeer::WriteSends(Connection& c) {
    while (!c.deqSends.empty()) {
        Connection::Pending& p = c.deqSends.front();
        if (p.bRaw) {
            const int n = plat::Send(c.nFd, p.strBytes.data(), static_cast<int>(p.strBytes.size()));
            if (n < 0 && plat::WSAGetLastError() == plat::kWsaEWouldBlock) {
                c.nWriteWants = kPollOut;
                return true;
            }
            if (n < 0) return false;
            p.strBytes.erase(0, static_cast<size_t>(n));
            if (!p.strBytes.empty()) continue;
        } else if (!p.strBytes.empty()) {
            // No new record while a renegotiation runs: one left unfinished
            // would break the handshake's own writes.
            if (!c.bWriteUnfinished && (c.bRenegotiating || SSL_in_init(c.pSsl))) return true;
            ERR_clear_error();
            const int n = SSL_write(c.pSsl, p.strBytes.data(), static_cast<int>(p.strBytes.size()));
            c.bWriteUnfinished = n <= 0;
            if (n <= 0) {
                const int nClass = SSL_get_error(c.pSsl, n);
                if (nClass == SSL_ERROR_WANT_WRITE) c.nWriteWants = kPollOut;
                else if (nClass == SSL_ERROR_WANT_READ) c.nWriteWants = kPollIn;
                else return false;
                return true;
            }
        }
        if (p.pDone) p.pDone->set_value(true);
        c.deqSends.pop_front();
    }
    return true;
}

bool TlsTestPeer::ReadAvailable(Connection& c) {
    // A turn ends after a few records, so that a client that writes faster
    // than the peer reads never keeps the test's commands waiting.
    constexpr int kRecordsPerTurn = 16;
    char aBuf[16384];
    for (int nRecords = 0; m_bReading && nRecords < kRecordsPerTurn; ++nRecords) {
        ERR_clear_error();
        const int n = SSL_read(c.pSsl, aBuf, sizeof aBuf);
        if (n > 0) {
            Consume(c, aBuf, static_cast<size_t>(n));
            continue;
        }
        const int nClass = SSL_get_error(c.pSsl, n);
        if (nClass == SSL_ERROR_WANT_READ || nClass == SSL_ERROR_WANT_WRITE) return true;
        c.bClientEnded = true;
        return m_stOptions.bFloodAfterEnd;
    }
    return true;
}

// Past TLS, straight to the socket: the client has ended its side and reads
// only to drop what comes.
void TlsTestPeer::Flood(Connection& c) {
    const std::string strJunk(16384, '\x1B');
    for (;;) {
        short nReturned = 0;
        if (!WaitIo(c, kPollOut, nReturned)) return;
        if (nReturned & kPollHangup) return;
        if ((nReturned & kPollOut) == 0) continue;
        const int n = plat::Send(c.nFd, strJunk.data(), static_cast<int>(strJunk.size()));
        if (n < 0 && plat::WSAGetLastError() != plat::kWsaEWouldBlock) return;
    }
}

void TlsTestPeer::Consume(Connection& c, const char* pData, size_t nLen) {
    c.strIn.append(pData, nLen);
    int nFrames = 0;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        size_t nPos = 0;
        while (c.bInSync && c.strIn.size() - nPos >= kFrameHeaderLength) {
            const auto uType = static_cast<unsigned char>(c.strIn[nPos + 1]);
            const int nBody = SentBodyLength(uType);
            if (static_cast<unsigned char>(c.strIn[nPos]) != kEsc || nBody < 0) {
                c.bInSync = false;
                break;
            }
            const size_t nFrame = kFrameHeaderLength + static_cast<size_t>(nBody);
            if (c.strIn.size() - nPos < nFrame) break;
            std::string strFrame = c.strIn.substr(nPos, nFrame);
            nPos += nFrame;
            if (m_bAnswering && strFrame == kHeartbeatRequest)
                c.deqSends.push_back({kHeartbeatAnswer, nullptr});
            else if (m_stOptions.bAnswerRequests && uType != '0' && uType != '1')
                for (int i = 0; i < m_stOptions.nRepliesPerRequest; ++i)
                    c.deqSends.push_back({StockReply(), nullptr});
            ++nFrames;
            if (m_stOptions.bKeepFrames) m_vFrames.push_back({c.nClient, uType, std::move(strFrame)});
        }
        c.strIn.erase(0, nPos);
        if (!c.bInSync) {
            m_strUnparsed += c.strIn;
            c.strIn.clear();
        }
    }
    m_cv.notify_all();
    if (m_stOptions.readPause.count() > 0) std::this_thread::sleep_for(m_stOptions.readPause * nFrames);
}

void TlsTestPeer::EndConnection(Connection& c) {
    if (c.pSsl != nullptr) {
        if (c.eEnd == Connection::End::CloseNotify) {
            ERR_clear_error();
            SSL_shutdown(c.pSsl);  // one try: close_notify goes out unless the link is full
        }
        SSL_free(c.pSsl);
    }
    if (c.eEnd == Connection::End::Reset)
        CloseWithReset(c.nFd);
    else
        plat::CloseSocket(c.nFd);
    ERR_clear_error();
    for (Connection::Pending& p : c.deqSends)
        if (p.pDone) p.pDone->set_value(false);
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_bOpen = false;
        m_bConnected = false;
    }
    m_cv.notify_all();
    if (c.pEndDone) c.pEndDone->set_value(true);
}

}  // namespace zqtest
