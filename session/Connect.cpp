#include "session/Connect.h"

#include <exception>

#include "Windows/SocketClient.h"
#include "session/Registry.h"

namespace {

struct ThreadRole {
    const char* pszName;
    void (CZQClient::*pfnBody)();
    void (CZQClient::*pfnEnd)();  // runs after the body returned or threw; may be null
};
constexpr ThreadRole kThreadRoles[] = {
    {"RecvThread", &CZQClient::RecvThread, &CZQClient::EndLink},
    {"DispatchThread", &CZQClient::DispatchThread, nullptr},
    {"OfflineProbeThread", &CZQClient::OfflineProbeThread, nullptr},
};

// Runs one step of a client thread; an exception ends the step, never the host.
template <class Step>
void Guarded(CZQClient& c, const char* pszThread, Step step) {
    try {
        step();
    } catch (const std::exception& e) {
        c.ThreadFailed(pszThread, e.what());
    } catch (...) {
        c.ThreadFailed(pszThread, "unknown exception");
    }
}

// What a connect that does not keep its link releases, the socket start-up of
// SSLConnect included.
void ReleaseLink(SSL* pSSL, plat::Socket nSocket) {
    SSL_free(pSSL);
    plat::CloseSocket(nSocket);
    plat::WSACleanup();
}

// Takes g_mtxLoginID. Only this client's own entry goes: another client of
// the user that is connected stays registered.
void Unregister(const CZQClient& c) {
    std::lock_guard<std::mutex> lock(g_mtxLoginID);
    UnregisterLoginID(c.m_strLoginID, &c);
}

class ConnectClaim {
public:
    explicit ConnectClaim(CZQClient& c) : m_c(c), m_bHeld(c.ClaimConnect()) {}
    ~ConnectClaim() {
        if (m_bHeld) m_c.ReleaseConnect();
    }
    ConnectClaim(const ConnectClaim&) = delete;
    ConnectClaim& operator=(const ConnectClaim&) = delete;
    bool Held() const { return m_bHeld; }

private:
    CZQClient& m_c;
    const bool m_bHeld;
};

}  // namespace

bool CZQClient::WaitStartGate() {
    std::unique_lock<std::mutex> lock(m_mtxThreads);
    m_cvThreads.wait(lock, [this] { return m_nStartGate != 0; });
    return m_nStartGate == 1;
}

bool CZQClient::StartThreads() {
    {
        std::lock_guard<std::mutex> lock(m_mtxQueue);
        m_bReaderRunning = true;
    }
    bool bAll = true;
    for (const ThreadRole& stRole : kThreadRoles) {
        try {
            StartThread([this, pRole = &stRole] {
                bool bRun = false;
                Guarded(*this, pRole->pszName, [&] {
                    bRun = WaitStartGate();
                    if (!bRun) return;
                    zq::ThrowIfInjected(pRole->pszName);
                    (this->*pRole->pfnBody)();
                });
                if (bRun && pRole->pfnEnd != nullptr)
                    Guarded(*this, pRole->pszName, [&] { (this->*pRole->pfnEnd)(); });
            });
        } catch (const std::system_error&) {
            bAll = false;
            break;
        }
    }
    if (!bAll) {
        std::lock_guard<std::mutex> lock(m_mtxQueue);
        m_bReaderRunning = false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mtxThreads);
        m_nStartGate = bAll ? 1 : 2;
    }
    m_cvThreads.notify_all();
    return bAll;
}

void CZQClient::ThreadFailed(const char* pszThread, const char* pszWhat) noexcept {
    try {
        SetOffline(std::string(pszThread) + "_SetOffline[" + m_strLoginID +
                   "], exception: " + pszWhat);
    } catch (...) {
        // Not even the reason could be kept: the status alone still ends the link.
        try {
            SetStatus(3);
        } catch (...) {
        }
    }
}

bool CZQClient::ClaimConnect() {
    std::lock_guard<std::mutex> lock(m_mtxStatus);
    if (m_nStatus != 0 || m_bConnecting) return false;
    m_bConnecting = true;
    return true;
}

void CZQClient::ReleaseConnect() {
    std::lock_guard<std::mutex> lock(m_mtxStatus);
    m_bConnecting = false;
}

bool CZQClient::TakeLink(SSL* pSSL, plat::Socket nSocket, const char* pszServer,
                         const char* pszPort) {
    // Copied first, so that nothing under the locks can throw.
    std::string strServer = pszServer;
    std::string strPort = pszPort;
    std::lock_guard<std::mutex> lockSend(m_mtxSend);
    std::lock_guard<std::mutex> lockStatus(m_mtxStatus);
    // A request made during the connect failed and took the client offline.
    if (m_nStatus != 0) return false;
    m_strServer.swap(strServer);
    m_strPort.swap(strPort);
    m_nSocket = nSocket;
    m_pSSL = pSSL;
    // Before the status: a close that sees status 1 comes after this and its
    // latches stay set.
    m_bDisconnectSeen.store(false);
    m_bGoingDisconnect.store(false);
    m_nStatus = 1;
    return true;
}

std::pair<SSL*, plat::Socket> CZQClient::DropLink() {
    SetStatus(3);  // no new write starts; one in progress ends before the lock is ours
    std::lock_guard<std::mutex> lockSend(m_mtxSend);
    const std::pair<SSL*, plat::Socket> link{m_pSSL, m_nSocket};
    m_pSSL = nullptr;
    m_nSocket = plat::kInvalidSocket;
    return link;
}

int ConnectClient(CZQClient& c, const char* pszServer, const char* pszPort) {
    // A second socket and set of threads, or a way out of status 3, would break
    // the client: only a new client connects, and only one connect at a time.
    const ConnectClaim stClaim(c);
    if (!stClaim.Held()) return 12;

    CZQClientSocket stSocket;
    const int nResult = stSocket.SSLConnect(pszServer, pszPort);
    if (nResult != 0) {
        // Nothing to unregister: only a link the client kept is registered,
        // so another client of the user that is connected keeps its entry.
        c.DirectRecord("GetLastError(ProxyConnect)=" + stSocket.m_strError);
        return nResult;
    }
    if (auto pfnHook = zq::g_pfnAfterHandshake.load()) pfnHook();
    // From here on reads and writes wait in poll, never inside OpenSSL.
    plat::SetNonBlocking(stSocket.m_nSocket, true);
    SSL_set_mode(stSocket.m_pSSL, SSL_MODE_ENABLE_PARTIAL_WRITE);
    SSL_set_read_ahead(stSocket.m_pSSL, 1);
    if (!c.TakeLink(stSocket.m_pSSL, stSocket.m_nSocket, pszServer, pszPort)) {
        ReleaseLink(stSocket.m_pSSL, stSocket.m_nSocket);
        return 12;
    }
    // Only a link the client kept is registered, under the client's own name.
    // No thread runs yet, so no disconnect step can miss the entry.
    {
        std::lock_guard<std::mutex> lock(g_mtxLoginID);
        RegisterLoginID(c.m_strLoginID, &c);
    }
    if (!c.StartThreads()) {
        // None of the threads does anything: undo the connect here.
        const auto [pSSL, nSocket] = c.DropLink();
        ReleaseLink(pSSL, nSocket);
        Unregister(c);
        return 14;
    }
    c.OnHeartbeatRequest();
    return 0;
}
