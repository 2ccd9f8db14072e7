// The reader thread and the heartbeat clock that ticks on its header reads.
#include <cstring>
#include <memory>

#include "session/Globals.h"
#include "session/ZQClient.h"

void CZQClient::RecvThread() {
    {
        std::lock_guard<std::mutex> lock(m_mtxStatus);
        if (m_nStatus != 3) m_nStatus = 1;
    }
    while (GetStatus() != 3) {
        unsigned char abHeader[kFrameHeaderLength] = {};
        if (!SSLRecvAllSetTime(abHeader)) continue;
        // No resynchronisation: the next read takes the next two bytes.
        if (abHeader[0] != kEsc) continue;
        const int nBody = ReceivedBodyLength(abHeader[1]);
        if (nBody < 0) continue;
        if (abHeader[1] == '0') m_tLastHtbt = plat::WallClockSeconds();
        if (abHeader[1] == '1') {
            m_tLastHtbr = plat::WallClockSeconds();
            m_nHtbtCount = 1;
        }
        auto pFrame = std::make_unique<Frame>();
        std::memset(pFrame->abBody, 0, sizeof pFrame->abBody);
        std::memcpy(pFrame->abHeader, abHeader, sizeof abHeader);
        if (!SSLRecvAll(pFrame->abBody, nBody)) continue;
        {
            std::lock_guard<std::mutex> lock(m_mtxQueue);
            m_queFrames.push_back(pFrame.release());
        }
        m_cvQueue.notify_all();
    }
}

void CZQClient::EndLink() {
    // No more frames come: the dispatcher ends once it has handed on the last.
    {
        std::lock_guard<std::mutex> lock(m_mtxQueue);
        m_bReaderRunning = false;
    }
    m_cvQueue.notify_all();
    // Freed on every way out of the disconnect step, a host callback that
    // throws included.
    struct FreeTls {
        CZQClient& c;
        ~FreeTls() {
            std::lock_guard<std::mutex> lockSend(c.m_mtxSend);
            std::lock_guard<std::mutex> lockTls(c.m_mtxTls);
            SSL_free(c.m_pSSL);
            c.m_pSSL = nullptr;
        }
    } stFree{*this};
    OfflineEvent();
}

void CZQClient::CheckAfterGoodHeader() {
    if (GetStatus() != 2) return;
    const int64_t tNow = plat::WallClockSeconds();
    if (tNow - m_tLastHtbt > zq::g_nHeartbeatIdleSeconds.load() && m_tLastHtbr < m_tLastHtbt)
        ClockStep();
}

void CZQClient::CheckAfterFailedHeader() {
    if (GetStatus() == 2) ClockStep();
}

void CZQClient::ClockStep() {
    if (m_nHtbtCount == 1 || m_nHtbtCount == 2) {
        ClockHeartbeatRequest();
        m_tLastHtbt = plat::WallClockSeconds();
        ++m_nHtbtCount;
    } else if (m_nHtbtCount == 3) {
        OnHeartbeatLost();
    }
}

void CZQClient::OnHeartbeatRequest() {
    std::lock_guard<std::mutex> lockSend(m_mtxSend);
    WriteHeartbeatRequestLocked();
    WriteDueHeartbeatLocked();
}

void CZQClient::ClockHeartbeatRequest() {
    bool bFailed;
    {
        std::lock_guard<std::mutex> lock(m_mtxTls);
        bFailed = m_bTlsFailed;
    }
    std::unique_lock<std::mutex> lockSend(m_mtxSend, std::defer_lock);
    // On a broken link nothing waits for this thread's reads and the holder's
    // write ends at once; reads fail at once too, so a request left to the
    // holder would let the next triggers declare the link lost before the
    // failed write could tell why.
    if (bFailed)
        lockSend.lock();
    else if (!lockSend.try_lock()) {
        m_bHeartbeatDue.store(true);
        // The holder may have let go before it saw the mark: then this thread
        // writes it, unless a sender has already.
        if (!lockSend.try_lock() || !m_bHeartbeatDue.exchange(false)) return;
    }
    // In the middle of a renegotiation only this thread's reads move the link
    // on, so a request written from here would wait for itself; with the send
    // lock held, none can start meanwhile. The step still counts: a handshake
    // that never ends is a lost link.
    if (Renegotiating()) return;
    WriteHeartbeatRequestLocked();
}

void CZQClient::WriteHeartbeatRequestLocked() {
    if (!SendFrameLocked(reinterpret_cast<const unsigned char*>(g_szHtbtFrame), 6))
        RecordEvent("3", true, "OnHeartbeatRequest error");
}

void CZQClient::WriteDueHeartbeatLocked() {
    if (m_bHeartbeatDue.load() && m_bHeartbeatDue.exchange(false)) WriteHeartbeatRequestLocked();
}

void CZQClient::OnHeartbeatLost() { SetOffline("OnHeartbeatLost"); }
