// Records and the link events that reach the host.
#include <chrono>
#include <cstdio>
#include <exception>

#include "protocol/Cp950Texts.h"
#include "protocol/FrameText.h"
#include "session/Registry.h"
#include "session/ZQClient.h"

bool CZQClient::AdmitRecord(bool bForce) {
    if (!m_bIsSwitchOn.load() && !bForce) return false;
    if (m_stEventHandler.record_event_handler == nullptr) return false;
    // The first delivery of a connection sets the first latch; once both are
    // set nothing more goes out. Test and set need not be one step: two
    // threads may both deliver here.
    if (!m_bDisconnectSeen.load()) {
        m_bDisconnectSeen.store(true);
        return true;
    }
    return !m_bGoingDisconnect.load();
}

std::string CZQClient::RecordHead() const { return "LibVer=" + m_strLibVer + ", "; }

void CZQClient::DeliverRecord(const char* pszType, const std::string& strLine) {
    m_stEventHandler.record_event_handler(m_strLoginID.c_str(), pszType, strLine.c_str());
}

void CZQClient::DirectRecord(const std::string& strText) {
    if (m_stEventHandler.record_event_handler == nullptr) return;
    m_bDisconnectSeen.store(true);
    m_bGoingDisconnect.store(true);
    DeliverRecord("2", RecordHead() + strText);
}

int CZQClient::SetRecordType(const std::string& strType) {
    try {
        std::lock_guard<std::mutex> lock(m_mtxRecordSwitch);
        const bool bOn = strType != "0";
        m_bIsSwitchOn.store(bOn);
        std::fprintf(stderr, "m_bIsSwitchOn=%d, strType=%s\n", bOn ? 1 : 0, strType.c_str());
        RecordSwitchResultEvent(bOn ? kModeTextOn : kModeTextOff);
        RecordEvent("2", false, [&](std::string& s) { s += "SetRecordType is " + strType; });
        return 0;
    } catch (const std::exception& e) {
        const char* pszWhat = e.what();
        const std::string strWhat = (pszWhat && *pszWhat) ? pszWhat : "Unknown exception";
        RecordEvent("2", true, [&](std::string& s) { s += "SetRecordType exception=" + strWhat; });
        return -1;
    }
}

void CZQClient::RecordSwitchResultEvent(const char* pszModeText) {
    const char szSwitch[2] = {m_bIsSwitchOn.load() ? '1' : '0', '\0'};
    if (m_stEventHandler.record_switch_result_event_handler != nullptr) {
        m_stEventHandler.record_switch_result_event_handler(m_strLoginID.c_str(), szSwitch,
                                                            pszModeText);
        return;
    }
    RecordEvent("2", true, [&](std::string& s) {
        s += "RecordSwitchResultEvent[" + m_strLoginID +
             "], call record_switch_result_event_handler fail";
    });
}

void CZQClient::CloseSocketAfterDrain() {
    // Closing a socket with unread bytes resets the connection, and the reset
    // makes the proxy's side throw away what it has not read yet: orders the
    // host was told were written. So after a close by the host the sending
    // side is shut, and what the proxy still sends is read and dropped until
    // it closes its side, or the close's deadline has come.
    std::chrono::steady_clock::time_point tDeadline;
    if (CloseDeadline(tDeadline) && plat::ShutdownSend(m_nSocket) == 0) {
        unsigned char aBuf[4096];
        for (;;) {
            // Tested on every pass: a proxy that floods never lets a read block.
            const auto tLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
                tDeadline - std::chrono::steady_clock::now());
            if (tLeft.count() <= 0) break;
            const int n = plat::Recv(m_nSocket, aBuf, sizeof aBuf);
            if (n > 0) continue;
            if (n == 0 || plat::WSAGetLastError() != plat::kWsaEWouldBlock) break;
            if (plat::WaitSocket(m_nSocket, false, static_cast<int>(tLeft.count())) != 1) break;
        }
    }
    plat::CloseSocket(m_nSocket);
    m_nSocket = plat::kInvalidSocket;
}

void CZQClient::AwaitSendsReading() {
    // How long one wait for the proxy's bytes lasts before the send lock is
    // tried again.
    constexpr int kSliceMs = 2;
    unsigned char aBuf[4096];
    bool bRead = m_pSSL != nullptr;
    while (!m_mtxSend.try_lock()) {
        // Past a close's deadline the write in progress is about to end on its
        // own time-out; reading would only spin.
        std::chrono::steady_clock::time_point tClose;
        if (CloseDeadline(tClose) && std::chrono::steady_clock::now() >= tClose) bRead = false;
        if (!bRead) {
            m_mtxSend.lock();
            break;
        }
        // A TLS read, so that a renegotiation the write waits for moves on too.
        const TlsAttempt a = TlsIO(false, aBuf, sizeof aBuf, kSliceMs);
        if (a.nError == SSL_ERROR_NONE || a.bTimedOut) continue;
        if (a.nError == SSL_ERROR_SSL || a.nError == SSL_ERROR_SYSCALL) m_bSSLAlive.store(false);
        bRead = false;  // the link has ended: nothing more to read
    }
    m_mtxSend.unlock();
}

void CZQClient::OfflineEvent() {
    // The status is 3, so no new write starts; a write in progress ends before
    // the TLS shutdown. The send lock and the registry lock are never held
    // together.
    AwaitSendsReading();
    // The drain may take up to the receive time-out: it runs outside the
    // registry lock, which every CreateClientInstance of the process takes.
    bool bRegistered;
    {
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        bRegistered = IsRegisteredBy(m_strLoginID, this);
    }
    if (bRegistered && m_bSSLAlive.load() && m_pSSL != nullptr) {
        std::lock_guard<std::mutex> lockTls(m_mtxTls);
        SSL_shutdown(m_pSSL);
    }
    CloseSocketAfterDrain();

    std::lock_guard<std::mutex> lock(g_mtxLoginID);
    // Never registered by this client (a failed connect), or no longer.
    if (!bRegistered || !UnregisterLoginID(m_strLoginID, this)) return;
    if (m_stEventHandler.ssl_disconnect_event_handler != nullptr) {
        m_stEventHandler.ssl_disconnect_event_handler(m_strLoginID.c_str());
        return;
    }
    RecordEvent("2", true, [&](std::string& s) {
        s += "OfflineEvent[" + m_strLoginID + "], call ssl_disconnect_event_handler fail";
    });
}

void CZQClient::GoingDisconnectEvent(const unsigned char* pBody) {
    const char szReason[2] = {static_cast<char>(pBody[0]), '\0'};
    m_bGoingDisconnect.store(true);
    std::string strLastSend;
    int32_t nLastSendLen;
    {
        std::lock_guard<std::mutex> lock(m_mtxSend);
        strLastSend = SentFrameText(m_szLastSendBuf, sizeof m_szLastSendBuf);
        nLastSendLen = m_nLastSendLen;
        // The clock may have left its request to whoever held the lock.
        WriteDueHeartbeatLocked();
    }
    RecordEvent("2", true, [&](std::string& s) {
        s += "GoingDisconnectEvent[" + m_strLoginID + "], LastSendBuf[" + strLastSend +
             "], Len[" + std::to_string(nLastSendLen) + "]";
    });
    if (m_stEventHandler.going_disconnect_event_handler != nullptr) {
        m_stEventHandler.going_disconnect_event_handler(m_strLoginID.c_str(), szReason);
        return;
    }
    RecordEvent("2", true, [&](std::string& s) {
        s += "GoingDisconnectEvent[" + m_strLoginID + "], call going_disconnect_event_handler fail";
    });
}

void CZQClient::ProxyHeartbeatEvent(const char* pszFrame, const char* pszType) {
    RecordEvent("2", false, [&](std::string& s) {
        s += "ProxyHeartbeatEvent[" + m_strLoginID + "], Type[" + pszType + "], Msg[" + pszFrame +
             "]";
    });
    if (m_stEventHandler.heartbeat_event_handler != nullptr) {
        m_stEventHandler.heartbeat_event_handler(m_strLoginID.c_str(), pszType, pszFrame);
        return;
    }
    RecordEvent("2", false, [&](std::string& s) {
        s += "ProxyHeartbeatEvent[" + m_strLoginID + "], call heartbeat_event_handler fail";
    });
}
