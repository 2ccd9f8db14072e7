#include "session/Connect.h"

#include "Windows/SocketClient.h"
#include "session/Registry.h"

bool CZQClient::WaitStartGate() {
    std::unique_lock<std::mutex> lock(m_mtxThreads);
    m_cvThreads.wait(lock, [this] { return m_nStartGate != 0; });
    return m_nStartGate == 1;
}

bool CZQClient::StartThreads() {
    using Body = void (CZQClient::*)();
    constexpr Body kBodies[] = {&CZQClient::RecvThread, &CZQClient::DispatchThread,
                                &CZQClient::OfflineProbeThread};
    bool bAll = true;
    for (Body pfnBody : kBodies) {
        try {
            StartThread([this, pfnBody] {
                if (WaitStartGate()) (this->*pfnBody)();
            });
        } catch (const std::system_error&) {
            bAll = false;
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mtxThreads);
        m_nStartGate = bAll ? 1 : 2;
    }
    m_cvThreads.notify_all();
    return bAll;
}

int ConnectClient(CZQClient& c, const char* pszServer, const char* pszPort) {
    // A second socket and set of threads, or a way out of status 3, would break
    // the client: only a new client connects.
    if (c.GetStatus() != 0) return 12;

    CZQClientSocket stSocket;
    const int nResult = stSocket.SSLConnect(pszServer, pszPort);
    if (nResult != 0) {
        c.DirectRecord("GetLastError(ProxyConnect)=" + stSocket.m_strError);
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        g_setLoginID.erase(c.m_strLoginID);
        return nResult;
    }
    {
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        g_setLoginID.insert(c.m_strLoginID);
    }
    c.m_strServer = pszServer;
    c.m_strPort = pszPort;
    c.m_nSocket = stSocket.m_nSocket;
    c.m_pSSL = stSocket.m_pSSL;
    // From here on reads and writes wait in poll, never inside OpenSSL.
    plat::SetNonBlocking(c.m_nSocket, true);
    SSL_set_mode(c.m_pSSL, SSL_MODE_ENABLE_PARTIAL_WRITE);
    c.SetStatus(1);
    c.m_bDisconnectSeen.store(false);
    c.m_bGoingDisconnect.store(false);
    if (!c.StartThreads()) {
        // None of the threads does anything: undo the connect here.
        SSL_free(c.m_pSSL);
        c.m_pSSL = nullptr;
        plat::CloseSocket(c.m_nSocket);
        c.m_nSocket = plat::kInvalidSocket;
        {
            std::lock_guard<std::mutex> lock(g_mtxLoginID);
            g_setLoginID.erase(c.m_strLoginID);
        }
        c.SetStatus(3);
        return 14;
    }
    c.OnHeartbeatRequest();
    return 0;
}
