#include "session/ZQClient.h"

#include <chrono>

#include "log/ZQLogger.h"

CZQClient::CZQClient() {
    // One reading for both: two could fall on either side of a second.
    const int64_t tNow = plat::WallClockSeconds();
    m_tLastHtbt = tNow;
    m_tLastHtbr = tNow;
    m_pLogger = CreateLoggerOnce();
}

CZQClient::~CZQClient() {
    {
        std::lock_guard<std::mutex> lock(m_mtxOffline);
        m_bDestroying.store(true);
    }
    {
        // Under the queue lock, so that a dispatcher between its empty test and
        // its wait cannot miss the wake.
        std::lock_guard<std::mutex> lock(m_mtxQueue);
        m_cvQueue.notify_all();
    }
    m_cvOffline.notify_all();
    {
        std::unique_lock<std::mutex> lock(m_mtxThreads);
        m_cvThreads.wait(lock, [this] { return m_nThreads == 0; });
    }
    for (Frame* pFrame : m_queFrames) delete pFrame;
    m_queFrames.clear();
    // The reader frees the link as it ends; what it could not reach (a host
    // callback that threw on its way) is freed here.
    SSL_free(m_pSSL);
    m_pSSL = nullptr;
    if (m_nSocket != plat::kInvalidSocket) plat::CloseSocket(m_nSocket);
}

void CZQClient::ThreadEnded() {
    std::lock_guard<std::mutex> lock(m_mtxThreads);
    if (--m_nThreads == 0) m_cvThreads.notify_all();
}

int CZQClient::GetStatus() {
    std::lock_guard<std::mutex> lock(m_mtxStatus);
    return m_nStatus;
}

void CZQClient::SetStatus(int nStatus) {
    {
        std::lock_guard<std::mutex> lock(m_mtxStatus);
        m_nStatus = nStatus;
    }
    if (nStatus != 3) return;
    // A send that waits for the reader's next read would wait in vain once the
    // reader has left: it ends now.
    m_bOffline.store(true);
    {
        std::lock_guard<std::mutex> lock(m_mtxTls);
        m_cvTls.notify_all();
    }
    // The reader acts on status 3 when its wait for a header ends: end it now.
    m_stWake.Raise();
}

void CZQClient::SetToken(const std::string& strToken) { m_strToken = strToken; }

int CZQClient::Close(const std::string& strCloseText) {
    {
        // One close wins; a close from its record callback, or from another
        // thread meanwhile, finds the claim taken.
        std::lock_guard<std::mutex> lock(m_mtxStatus);
        if ((m_nStatus != 1 && m_nStatus != 2) || m_bCloseClaimed) return 0;
        m_bCloseClaimed = true;
    }
    const auto tDeadline = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(zq::g_nRecvTimeoutMs.load());
    m_tCloseDeadline.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                               tDeadline.time_since_epoch())
                               .count());
    // Offline even when the host's record callback throws.
    struct GoOffline {
        CZQClient& c;
        ~GoOffline() { c.SetStatus(3); }
    } stOffline{*this};
    DirectRecord(strCloseText);
    return 1;
}
