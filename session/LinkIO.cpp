// Whole frames over the client's TLS connection.
#include <openssl/err.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "protocol/FrameText.h"
#include "session/ZQClient.h"

namespace {

constexpr int kShortFrame = 6;  // frames of at most this length are heartbeats

size_t Printable(int32_t nLength) {
    return static_cast<size_t>(std::clamp<int32_t>(nLength, 0, kFrameBufferSize));
}

}  // namespace

CZQClient::TlsAttempt CZQClient::TlsIO(bool bWrite, unsigned char* pBuf, int nCount,
                                       int nTimeoutMs) {
    if (m_pSSL == nullptr) return {-1, SSL_ERROR_SSL, false};  // never connected
    const auto tDeadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    // A read with nothing buffered in the TLS layer would only learn that the
    // socket has nothing either: wait for it first, and save that system call.
    bool bWaitFirst = false;
    if (!bWrite) {
        std::lock_guard<std::mutex> lock(m_mtxTls);
        bWaitFirst = SSL_has_pending(m_pSSL) == 0;
    }
    if (bWaitFirst) {
        const int nReady = plat::WaitSocket(m_nSocket, false, nTimeoutMs);
        if (nReady == 0) return {-1, SSL_ERROR_SYSCALL, true};
        if (nReady < 0) return {-1, SSL_ERROR_SYSCALL, false};
    }
    for (;;) {
        int nRet;
        int nError;
        {
            std::lock_guard<std::mutex> lock(m_mtxTls);
            ERR_clear_error();
            nRet = bWrite ? SSL_write(m_pSSL, pBuf, nCount) : SSL_read(m_pSSL, pBuf, nCount);
            nError = SSL_get_error(m_pSSL, nRet);
        }
        if (nError != SSL_ERROR_WANT_READ && nError != SSL_ERROR_WANT_WRITE)
            return {nRet, nError, false};
        const auto tLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
            tDeadline - std::chrono::steady_clock::now());
        const int nReady = tLeft.count() > 0
                               ? plat::WaitSocket(m_nSocket, nError == SSL_ERROR_WANT_WRITE,
                                                  static_cast<int>(tLeft.count()))
                               : 0;
        if (nReady == 0) return {-1, SSL_ERROR_SYSCALL, true};
        if (nReady < 0) return {-1, SSL_ERROR_SYSCALL, false};
    }
}

bool CZQClient::SSLSendAll(const unsigned char* pFrame, int32_t nLength) {
    std::lock_guard<std::mutex> lockSend(m_mtxSend);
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
        const TlsAttempt a = TlsIO(false, pHeader + nPos, nAsked, zq::g_nRecvTimeoutMs.load());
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
