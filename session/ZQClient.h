// One client per login: the link, the status, the heartbeat clock, the frame
// queue between reader and dispatcher, records and the host's callbacks.
//
// Lock order (take left before right; never the other way):
//   g_mtxLoginID  ->  any lock of a client
//   m_mtxSend     ->  m_mtxOffline  ->  (released)  ->  m_mtxStatus
//   m_mtxSend     ->  m_mtxStatus
//   m_mtxOffline and m_mtxStatus are never held together.
//   g_mtxLoginID and m_mtxSend are never held together.
//   g_mtxLoginID  ->  g_mtxLogger (the constructor may create the file logger)
//   m_mtxStatus, the result locks, m_mtxQueue, m_mtxTls and m_mtxThreads are
//   leaves: nothing else is taken and no callback is made while one is held.
//   The process's trust-store lock (Windows/TrustStore.h) is a leaf too.
// One TLS connection, two threads: OpenSSL allows one thread at a time in an
// SSL object, so every SSL_read, SSL_write, SSL_shutdown and SSL_free runs
// under m_mtxTls, which is held only for that call. The socket is non-blocking
// once connected; waiting for data or for room happens in poll, outside the
// lock, so a send never waits behind a read that waits for the proxy.
// A renegotiation by the proxy is moved on by the reader's reads alone: only a
// read can take the application data the proxy sends in the middle of one, so
// a send waits on m_cvTls for the reader rather than run the handshake itself;
// only a write whose record is partly out goes on, since the handshake cannot
// start before that record is out. A link that failed is no renegotiation.
// Status 3 raises m_stWake, which ends the reader's wait for a header's first
// byte at once, and wakes a send that waits for the reader. A frame that has
// begun is read whole.
// After a close by the host every wait (the rest of a frame, a write in
// progress, the wait for the send lock, the drain) ends by m_tCloseDeadline:
// one receive time-out after the close.
// Callbacks made under a lock: slot 2 under g_mtxLoginID; slots 9 and 10 under
// m_mtxSend (records of a send); slots 10 and 11 under m_mtxRecordSwitch.
#pragma once

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "ZQProxyLib.h"
#include "platform/Platform.h"
#include "protocol/FrameTypes.h"
#include "session/Settings.h"

class CZQLogger;

// A received frame as the reader queues it for the dispatcher.
struct Frame {
    unsigned char abHeader[kFrameHeaderLength];
    unsigned char abBody[kFrameBufferSize];
};

class CZQClient : public std::enable_shared_from_this<CZQClient> {
public:
    CZQClient();
    virtual ~CZQClient();
    CZQClient(const CZQClient&) = delete;
    CZQClient& operator=(const CZQClient&) = delete;

    // ---- status ------------------------------------------------------------
    int GetStatus();              // takes m_mtxStatus
    void SetStatus(int nStatus);  // takes m_mtxStatus
    void SetToken(const std::string& strToken);  // dispatcher thread only

    // ---- records (any thread; no lock taken) ---------------------------------
    // Hands a record to the host if the switch (or force) and the latches let it
    // through. The text is built only then: appendText(line) appends the
    // producer's text to a line that already holds "LibVer=1.0.7, ".
    template <class AppendText>
    void RecordEvent(const char* pszType, bool bForce, AppendText&& appendText) {
        if (!AdmitRecord(bForce)) return;
        std::string strLine = RecordHead();
        appendText(strLine);
        DeliverRecord(pszType, strLine);
    }
    void RecordEvent(const char* pszType, bool bForce, const char* pszText) {
        RecordEvent(pszType, bForce, [pszText](std::string& s) { s += pszText; });
    }
    // A record of the connect failure or of a close: passes the switch and the
    // latches, and closes the latches first. Does nothing without slot 10.
    void DirectRecord(const std::string& strText);

    // Host thread; takes m_mtxRecordSwitch (slots 10 and 11 are called under it).
    int SetRecordType(const std::string& strType);
    void RecordSwitchResultEvent(const char* pszModeText);
    // Reader thread, once; takes m_mtxSend (released), then g_mtxLoginID.
    void OfflineEvent();
    // Reader thread: takes and releases m_mtxSend once a write in progress has
    // ended, reading and dropping what the proxy sends meanwhile, so that a
    // proxy blocked writing to us goes on reading that write.
    void AwaitSendsReading();
    // Dispatcher thread; takes m_mtxSend briefly to copy the last request (and
    // writes a heartbeat request that the clock left to the lock's holder).
    void GoingDisconnectEvent(const unsigned char* pBody);
    // Sending thread (under m_mtxSend) or dispatcher.
    void ProxyHeartbeatEvent(const char* pszFrame, const char* pszType);

    // ---- link I/O -------------------------------------------------------------
    // Writes one whole frame; the only writer of the link. Any thread; takes
    // m_mtxSend for the whole call (records and the heartbeat callback of a
    // frame of at most 6 bytes run under it).
    bool SSLSendAll(const unsigned char* pFrame, int32_t nLength);
    // SSLSendAll's work; the caller holds m_mtxSend.
    bool SendFrameLocked(const unsigned char* pFrame, int32_t nLength);
    // Reader thread only: two header bytes, then a body of a given length.
    bool SSLRecvAllSetTime(unsigned char* pHeader);
    bool SSLRecvAll(unsigned char* pBuf, int32_t nCount);
    // Stores the reason, wakes the offline probe and sets status 3. Takes
    // m_mtxOffline, then (released) m_mtxStatus; may run under m_mtxSend.
    void SetOffline(const std::string& strReason);

    // ---- heartbeat (reader thread, but OnHeartbeatRequest also from connect) ---
    void OnHeartbeatRequest();
    // Reader thread: the clock's request. It never waits behind another
    // thread's send, which may itself wait for the reader to read: when the
    // send lock is taken, its holder (or the next sender) writes the request
    // after its own frame. Takes m_mtxSend only when it is free.
    void ClockHeartbeatRequest();
    void OnHeartbeatLost();
    void CheckAfterGoodHeader();
    void CheckAfterFailedHeader();

    // ---- the three threads' bodies -----------------------------------------------
    void RecvThread();
    void DispatchThread();
    void OfflineProbeThread();
    // Reader thread, after RecvThread has returned or thrown: the disconnect
    // step, then frees the TLS connection; takes m_mtxSend and m_mtxTls.
    void EndLink();
    // Starts reader, dispatcher and offline probe; they begin work only once all
    // three exist. Returns false (and none of them does anything) when one
    // cannot be started. An exception that reaches the top of one of them takes
    // the client offline and ends that thread; the reader still runs EndLink.
    bool StartThreads();
    // Any client thread, for an exception that ended its work: SetOffline with
    // a reason that names the thread and the exception. Throws nothing.
    void ThreadFailed(const char* pszThread, const char* pszWhat) noexcept;

    // ---- connect (host thread of ProxyConnect) ---------------------------------
    // Takes m_mtxStatus. True when the client is in status 0 and no other
    // connect holds it; the caller then holds it until ReleaseConnect.
    bool ClaimConnect();
    void ReleaseConnect();  // takes m_mtxStatus
    // Takes m_mtxSend, then m_mtxStatus. Gives the client the link and sets
    // status 1, unless something moved the client out of status 0 meanwhile:
    // then the link stays the caller's and the result is false.
    bool TakeLink(SSL* pSSL, plat::Socket nSocket, const char* pszServer, const char* pszPort);
    // Takes m_mtxSend. Status 3 first, then the link back out of the client.
    std::pair<SSL*, plat::Socket> DropLink();

    // Host thread: a close of a connected or logged-in client. Returns 1 for
    // the one close that takes a client in status 1 or 2 offline, else 0 (also
    // for a close made while that one runs, from its record callback or from
    // another thread).
    int Close(const std::string& strCloseText);

    // ---- the client's threads ------------------------------------------------
    // Starts a detached thread that runs body() and is counted until it returns;
    // the destructor waits for the count to reach zero. Throws std::system_error
    // when no thread can be started.
    template <class Body>
    void StartThread(Body body) {
        {
            std::lock_guard<std::mutex> lock(m_mtxThreads);
            ++m_nThreads;
        }
        try {
            if (zq::ThreadStartFails()) throw std::system_error(EAGAIN, std::generic_category());
            std::thread([this, body]() mutable {
                body();
                // A statically linked OpenSSL cannot free a thread's state by itself.
                OPENSSL_thread_stop();
                ThreadEnded();
            }).detach();
        } catch (...) {
            ThreadEnded();
            throw;
        }
    }
    bool IsBeingDestroyed() const { return m_bDestroying.load(); }

    // ---- members, in declaration order -----------------------------------------
    std::string m_strToken;
    plat::Socket m_nSocket = plat::kInvalidSocket;
    SSL* m_pSSL = nullptr;
    int64_t m_tLastHtbt = 0;
    int64_t m_tLastHtbr = 0;
    int32_t m_nHtbtCount = 1;
    int32_t m_nStatus = 0;
    int32_t m_nLoginResult = 0;
    int32_t m_nSessionResult = 0;
    int32_t m_nTokenResult = 0;
    std::mutex m_mtxStatus;
    std::mutex m_mtxLoginResult;
    std::mutex m_mtxSessionResult;
    std::mutex m_mtxTokenResult;
    std::mutex m_mtxQueue;
    std::mutex m_mtxSend;
    std::mutex m_mtxTls;
    std::condition_variable m_cvTls;  // with m_mtxTls: the reader made a TLS read
    std::condition_variable m_cvQueue;
    std::deque<Frame*> m_queFrames;
    std::atomic<bool> m_bSSLAlive{true};
    std::string m_strLoginID;
    unsigned char m_szLastSendBuf[kFrameBufferSize] = {};
    int32_t m_nLastSendLen = 0;
    int32_t m_nLastRecvLen = 0;
    std::string m_strServer;
    std::string m_strPort;
    std::mutex m_mtxOffline;
    std::condition_variable m_cvOffline;
    bool m_bOfflineCheck = false;
    std::mutex m_mtxRecordSwitch;
    std::atomic<bool> m_bIsSwitchOn{false};
    std::atomic<bool> m_bDisconnectSeen{false};
    std::atomic<bool> m_bGoingDisconnect{false};
    const std::string m_strLibVer = zq::kLibVersion;
    std::string m_strOfflineReason;
    std::atomic<char> m_strLastIO{'\0'};  // '0' after a receive, '1' after a send
    EventHandlerTable m_stEventHandler{};
    // Steady-clock nanoseconds by which everything of a close by the host
    // ends; 0 before such a close. After one, the disconnect step lets the
    // proxy read what was written before the link is closed.
    std::atomic<int64_t> m_tCloseDeadline{0};
    // Any thread: false when the host has not closed the client.
    bool CloseDeadline(std::chrono::steady_clock::time_point& tDeadline) const {
        const int64_t n = m_tCloseDeadline.load();
        tDeadline = std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::nanoseconds(n)));
        return n != 0;
    }
    // Raised when the status becomes 3.
    plat::WakeSignal m_stWake;
    // The destruction mark: set under m_mtxOffline; the dispatcher also reads it
    // under m_mtxQueue.
    std::atomic<bool> m_bDestroying{false};
    // The reader runs and may still queue frames; guarded by m_mtxQueue.
    bool m_bReaderRunning = false;
    // The process-wide file logger, which the first client creates; nothing reads it.
    CZQLogger* m_pLogger = nullptr;

private:
    // One TLS read or write as a blocking socket would make it: polls outside
    // m_mtxTls until the operation completes, fails, or nTimeoutMs pass. A
    // wakeable read also ends when m_stWake is raised, as if it had timed out.
    struct TlsAttempt {
        int nRet;        // what SSL_read or SSL_write returned
        int nError;      // SSL_get_error; a time-out reads 5, as a timed-out blocking call
        bool bTimedOut;  // the time-out ran out (or the wake came), the link itself is fine
    };
    TlsAttempt TlsIO(bool bWrite, unsigned char* pBuf, int nCount, int nTimeoutMs,
                     bool bWakeable = false);
    // Under m_mtxTls. True while a renegotiation is asked for or under way on a
    // link that has not failed.
    bool InRenegotiationLocked() const;
    // Takes m_mtxTls.
    bool Renegotiating();
    // Reader thread, in the disconnect step: the link's last bytes after a close
    // by the host, then the socket closed.
    void CloseSocketAfterDrain();
    void ClockStep();  // reader thread
    // Under m_mtxSend: a heartbeat request, and the one the clock left to this
    // sender, if any.
    void WriteHeartbeatRequestLocked();
    void WriteDueHeartbeatLocked();
    void HandleFrame(const Frame& stFrame);  // dispatcher thread

    bool AdmitRecord(bool bForce);  // runs the switch, force and latch gates
    std::string RecordHead() const;
    void DeliverRecord(const char* pszType, const std::string& strLine);
    void ThreadEnded();     // takes m_mtxThreads
    bool WaitStartGate();   // takes m_mtxThreads; true when the thread may run

    std::mutex m_mtxThreads;
    std::condition_variable m_cvThreads;
    int m_nThreads = 0;  // threads started and not yet ended; guarded by m_mtxThreads
    // 0: threads wait; 1: they run; 2: they end at once (a sibling failed to
    // start). Guarded by m_mtxThreads.
    int m_nStartGate = 0;
    uint64_t m_nTlsReads = 0;  // TLS reads made so far; guarded by m_mtxTls
    int m_nTlsWaiters = 0;     // sends waiting on m_cvTls; guarded by m_mtxTls
    // The last SSL_write left a record partly out; guarded by m_mtxTls.
    bool m_bWritePartlyOut = false;
    // An SSL_read or SSL_write failed: the link is broken, whatever
    // SSL_in_init says; guarded by m_mtxTls.
    bool m_bTlsFailed = false;
    // Set with status 3 before m_cvTls is notified, so that a send waiting for
    // the reader sees it under m_mtxTls.
    std::atomic<bool> m_bOffline{false};
    bool m_bCloseClaimed = false;  // a close won; guarded by m_mtxStatus
    // The clock's request waits for the send lock's holder to write it.
    std::atomic<bool> m_bHeartbeatDue{false};
    bool m_bConnecting = false;  // a ProxyConnect holds the client; guarded by m_mtxStatus
};
