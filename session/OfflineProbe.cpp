// The offline probe: one plain TCP connect after a loss the client detected.
#include "Windows/NetworkProbe.h"
#include "session/ZQClient.h"

void CZQClient::OfflineProbeThread() {
    std::unique_lock<std::mutex> lock(m_mtxOffline);
    for (;;) {
        if (!m_bOfflineCheck) {
            if (m_bDestroying.load()) return;
            m_cvOffline.wait(lock);
            continue;
        }
        const std::string strReason = m_strOfflineReason;
        lock.unlock();
        {
            // Closed also when the host's record callback throws.
            struct ProbeSocket {
                plat::Socket n = plat::kInvalidSocket;
                ~ProbeSocket() {
                    if (n != plat::kInvalidSocket) plat::CloseSocket(n);
                }
            } stProbe;
            const std::string strOutcome = ProbeServer(m_strServer, m_strPort, stProbe.n);
            const char szType[2] = {m_strLastIO.load(), '\0'};
            RecordEvent(szType, true, [&](std::string& s) { s += strReason + ", " + strOutcome; });
        }
        lock.lock();
        // A loss detected during the probe is not reported again.
        m_bOfflineCheck = false;
        m_strOfflineReason.clear();
    }
}
