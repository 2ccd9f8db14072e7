// Whole frames over the client's TLS connection.
#include <openssl/err.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "protocol/FrameText.h"
#include "session/ZQClient.h"

namespace {

constexpr int kShortFrame = 6;  // frames of at most this length are heartbeats
// How soon a read tries again to start a renegotiation that a write held back.
constexpr int kRenegotiationRetryMs = 1;
// The longest single wait of a write for room.
constexpr int kWriteSliceMs = 100;

// A renegotiation the proxy asked for, or one under way.
bool InRenegotiation(const SSL* pSSL) {
    return SSL_renegotiate_pending(pSSL) || SSL_in_init(pSSL);
}

// Asked for and not begun: it starts with the next read, which sends the
// client's hello; the proxy sends nothing more until then.
bool RenegotiationToStart(const SSL* pSSL) {
    return SSL_renegotiate_pending(pSSL) && !SSL_in_init(pSSL);
}

size_t Printable(int32_t nLength) {
    return static_cast<size_t>(std::clamp<int32_t>(nLength, 0, kFrameBufferSize));
}

}  // namespace

bool CZQClient::InRenegotiationLocked() const {
    return m_pSSL != nullptr && !m_bTlsFailed && InRenegotiation(m_pSSL);
}

bool CZQClient::Renegotiating() {
    std::lock_guard<std::mutex> lock(m_mtxTls);
    return InRenegotiationLocked();
}

CZQClient::TlsAttempt CZQClient::TlsIO(bool bWrite, unsigned char* pBuf, int nCount,
                                       int nTimeoutMs, bool bWakeable) {
    using Clock = std::chrono::steady_clock;
    if (m_pSSL == nullptr) return {-1, SSL_ERROR_SSL, false};  // never connected
    const auto tDeadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    // After a close by the host nothing waits beyond the close's own deadline.
    const auto MsLeft = [&] {
        Clock::time_point tClose;
        const auto tEnd = CloseDeadline(tClose) ? std::min(tDeadline, tClose) : tDeadline;
        return static_cast<int>(std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - Clock::now()).count()));
    };
    const plat::WakeSignal* pWake = bWakeable ? &m_stWake : nullptr;
    // Waits for the socket at most nMaxMs of what is left. A wake while the
    // status is not 3 is consumed and the wait goes on; consumed first, so
    // that a status 3 set meanwhile is seen. A write waits in slices, so that
    // a close by the host meanwhile shortens it to the close's deadline.
    const auto Wait = [&](bool bForWrite, int nMaxMs) {
        for (;;) {
            const int nLeft = std::min(MsLeft(), nMaxMs);
            if (nLeft <= 0) return 0;
            const bool bSlice = bForWrite && nLeft > kWriteSliceMs;
            const int nReady =
                plat::WaitSocket(m_nSocket, bForWrite, bSlice ? kWriteSliceMs : nLeft, pWake);
            if (nReady == 0 && bSlice) continue;
            if (nReady != plat::kWaitWoken) return nReady;
            m_stWake.Clear();
            if (GetStatus() == 3) return plat::kWaitWoken;
        }
    };
    // What a wait's outcome makes of the attempt, unless the socket is ready.
    const auto WaitFailed = [](int nReady) -> TlsAttempt {
        return {-1, SSL_ERROR_SYSCALL, nReady == 0 || nReady == plat::kWaitWoken};
    };
    // A read with nothing buffered in the TLS layer would only learn that the
    // socket has nothing either: wait for it first, and save that system call.
    bool bWaitFirst = false;
    if (!bWrite) {
        std::lock_guard<std::mutex> lock(m_mtxTls);
        bWaitFirst = SSL_has_pending(m_pSSL) == 0 && !RenegotiationToStart(m_pSSL);
    }
    if (bWaitFirst) {
        const int nReady = Wait(false, nTimeoutMs);
        if (nReady != 1) return WaitFailed(nReady);
    }
    for (;;) {
        int nRet = -1;
        int nError = SSL_ERROR_WANT_READ;
        bool bForReader = false;  // this write waits for the reader's next read
        bool bToStart = false;    // this read is to try again soon to start one
        {
            std::unique_lock<std::mutex> lock(m_mtxTls);
            // A write must not run a renegotiation's handshake: the proxy's
            // application data that may come before its answer would end it.
            // A record partly out is finished first: until it is, the
            // handshake cannot start.
            if (bWrite && !m_bWritePartlyOut && InRenegotiationLocked()) {
                bForReader = true;
            } else {
                ERR_clear_error();
                // A renegotiation starts only on a read that finds no bytes read
                // ahead, and a proxy that sends without pause keeps some there:
                // until it starts, the reader reads one record at a time.
                if (!bWrite) SSL_set_read_ahead(m_pSSL, RenegotiationToStart(m_pSSL) ? 0 : 1);
                nRet = bWrite ? SSL_write(m_pSSL, pBuf, nCount) : SSL_read(m_pSSL, pBuf, nCount);
                nError = SSL_get_error(m_pSSL, nRet);
                if (nError != SSL_ERROR_NONE && nError != SSL_ERROR_WANT_READ &&
                    nError != SSL_ERROR_WANT_WRITE)
                    m_bTlsFailed = true;
                if (bWrite) {
                    m_bWritePartlyOut = nRet <= 0 && nError == SSL_ERROR_WANT_WRITE;
                } else {
                    ++m_nTlsReads;
                    if (m_nTlsWaiters > 0) m_cvTls.notify_all();
                    // It cannot start while a write is only partly out; that
                    // write's thread finishes it.
                    bToStart = !m_bTlsFailed && RenegotiationToStart(m_pSSL);
                }
                bForReader = bWrite && nError == SSL_ERROR_WANT_READ;
            }
            if (bForReader) {
                // The reader reads the socket; waiting for it to become
                // readable here would sleep while the reader takes the bytes.
                const uint64_t nSeen = m_nTlsReads;
                ++m_nTlsWaiters;
                m_cvTls.wait_for(lock, std::chrono::milliseconds(MsLeft()),
                                 [&] { return m_nTlsReads != nSeen || m_bOffline.load(); });
                --m_nTlsWaiters;
                // Once the status is 3 the reader reads no more.
                if (m_bOffline.load() || MsLeft() == 0) return {-1, SSL_ERROR_SYSCALL, true};
                continue;
            }
        }
        if (nError != SSL_ERROR_WANT_READ && nError != SSL_ERROR_WANT_WRITE)
            return {nRet, nError, false};
        const int nReady =
            Wait(nError == SSL_ERROR_WANT_WRITE, bToStart ? kRenegotiationRetryMs : nTimeoutMs);
        if (bToStart && nReady == 0 && MsLeft() > 0) continue;
        if (nReady != 1) return WaitFailed(nReady);
    }
}

bool CZQClient::SSLSendAll(const unsigned char* pFrame, int32_t nLength) {
    std::lock_guard<std::mutex> lockSend(m_mtxSend);
    const bool bWritten = SendFrameLocked(pFrame, nLength);
    WriteDueHeartbeatLocked();
    return bWritten;
}

bool CZQClient::SendFrameLocked(const unsigned char* pFrame, int32_t nLength) {
    m_strLastIO.store('1');
    m_nLastSendLen = nLength;
    std::memset(m_szLastSendBuf, 0, sizeof m_szLastSendBuf);
    std::memcpy(m_szLastSendBuf, pFrame, Printable(nLength));

    const char* pszType = nLength > kShortFrame ? "1" : "3";
    if (nLength <= kShortFrame)
        ProxyHeartbeatEvent(SentFrameText(pFrame, Printable(nLength)).c_str(), "0");
    RecordEvent(pszType, false, [&](std::string& s) {
        s += "SSLSendAll[" + m_strLoginID + "], SendBuf[" +
             SentFrameText(pFrame, Printable(nLength)) + "], Len[" + std::to_string(nLength) + "]";
    });

    int32_t nPos = 0;
    int32_t nLeft = nLength;
    for (;;) {
        if (GetStatus() == 3) return false;
        const TlsAttempt a = TlsIO(true, const_cast<unsigned char*>(pFrame) + nPos, nLeft,
                                   zq::g_nSendTimeoutMs.load());
        RecordEvent("1", false, [&](std::string& s) {
            s += "SSLSendAll SSL_get_error: " + std::to_string(a.nError) +
                 ", Len:" + std::to_string(m_nLastSendLen);
        });
        if (a.nError == SSL_ERROR_NONE) {
            if (a.nRet >= nLeft) return true;
            nPos += a.nRet;
            nLeft -= a.nRet;
            continue;
        }
        if (a.nError == SSL_ERROR_WANT_READ) continue;
        if ((a.nError == SSL_ERROR_SSL || a.nError == SSL_ERROR_SYSCALL) && GetStatus() == 3) {
            m_bSSLAlive.store(false);
            return false;
        }
        SetOffline("SSLSendAll_SetOffline[" + m_strLoginID + "], SendBuf[" +
                   SentFrameText(m_szLastSendBuf, sizeof m_szLastSendBuf) + "], Len[" +
                   std::to_string(m_nLastSendLen) + "], SSL_get_error: " + std::to_string(a.nError));
        return false;
    }
}

bool CZQClient::SSLRecvAll(unsigned char* pBuf, int32_t nCount) {
    m_strLastIO.store('0');
    m_nLastRecvLen = nCount;
    int32_t nPos = 0;
    bool bResult = false;
    for (;;) {
        const int32_t nAsked = nCount - nPos;
        const TlsAttempt a = TlsIO(false, pBuf + nPos, nAsked, zq::g_nRecvTimeoutMs.load());
        RecordEvent("0", false, [&](std::string& s) {
            s += "SSLRecvAll SSL_get_error: " + std::to_string(a.nError) +
                 ", Len:" + std::to_string(nAsked);
        });
        if (a.nError == SSL_ERROR_NONE) {
            nPos += a.nRet;
            if (a.nRet >= nAsked) {
                bResult = true;
                break;
            }
            continue;
        }
        if (a.nError == SSL_ERROR_WANT_READ) continue;
        if ((a.nError == SSL_ERROR_SSL || a.nError == SSL_ERROR_SYSCALL) && GetStatus() == 3) {
            m_bSSLAlive.store(false);
            break;
        }
        SetOffline("SSLRecvAll_SetOffline[" + m_strLoginID + "], RECVBuf[" +
                   BufferText(pBuf, kFrameBufferSize) + "], Len[" + std::to_string(m_nLastRecvLen) +
                   "], SSL_get_error: " + std::to_string(a.nError));
        break;
    }
    RecordEvent(nCount > kShortFrame ? "2" : "3", false, [&](std::string& s) {
        s += "SSLRecvAll[" + m_strLoginID + "], RecvBuf[" + BufferText(pBuf, kFrameBufferSize) +
             "], Len[" + std::to_string(nCount) + "]";
    });
    return bResult;
}

bool CZQClient::SSLRecvAllSetTime(unsigned char* pHeader) {
    m_strLastIO.store('0');
    int nPos = 0;
    for (;;) {
        const int nAsked = kFrameHeaderLength - nPos;
        // A close by the host ends the wait for a header's first byte at once;
        // a frame that has begun is read whole.
        const TlsAttempt a =
            TlsIO(false, pHeader + nPos, nAsked, zq::g_nRecvTimeoutMs.load(), nPos == 0);
        // The status is read only for a record that will be delivered.
        RecordEvent("0", false, [&](std::string& s) {
            s += "SSLRecvAllSetTime SSL_get_error: " + std::to_string(a.nError) +
                 ",Status: " + std::to_string(GetStatus());
        });
        if (a.nError == SSL_ERROR_NONE) {
            CheckAfterGoodHeader();
            nPos += a.nRet;
            RecordEvent("0", false, [&](std::string& s) {
                s += "SSLRecvAllSetTime EscBuf: " + std::to_string(pHeader[0]) + "," +
                     std::to_string(pHeader[1]);
            });
            if (a.nRet >= nAsked) return true;
            continue;
        }
        if (a.nError == SSL_ERROR_WANT_READ) continue;
        if ((a.nError == SSL_ERROR_SSL || a.nError == SSL_ERROR_SYSCALL) && GetStatus() == 3) {
            m_bSSLAlive.store(false);
            return false;
        }
        // A broken link (a reset, a fatal TLS error) counts as a time-out while
        // logged in: the clock's heartbeat request then fails to write on it and
        // takes the client offline.
        if (a.nRet == -1 && (a.bTimedOut || GetStatus() == 2)) {
            CheckAfterFailedHeader();
            return false;
        }
        if (a.nRet == -1) {
            // Before login no clock runs and nothing else would ever notice the
            // broken link, so take the client offline now.
            SetOffline("SSLRecvAllSetTime_SetOffline[" + m_strLoginID +
                       "], SSL_get_error: " + std::to_string(a.nError));
            return false;
        }
        SetOffline("SSLRecvAllSetTime_Server Disconnected");
        return false;
    }
}

void CZQClient::SetOffline(const std::string& strReason) {
    {
        std::lock_guard<std::mutex> lock(m_mtxOffline);
        m_strOfflineReason = strReason;
        m_bOfflineCheck = true;
        m_bDisconnectSeen.store(true);
        m_cvOffline.notify_one();
    }
    SetStatus(3);
}
