#include "Windows/SocketClient.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "Windows/ErrorNames.h"
#include "Windows/PortText.h"
#include "Windows/ServerAddress.h"
#include "Windows/SocketBio.h"
#include "Windows/TrustStore.h"
#include "protocol/Cp950Texts.h"
#include "session/Settings.h"

int CZQClientSocket::SSLConnect(std::string strServer, std::string strPort) {
    const std::string strIP = GetIP(strServer, m_strError);
    if (strIP.empty()) return 6;
    const uint16_t uPort = PortFromText(strPort);

    // Counted: InitialGlobal has started it already, and every connect starts it
    // once more.
    if (plat::WSAStartup(0x0202) != 0) {
        m_nLastError = static_cast<int32_t>(plat::GetLastError());
        SetSocketError(m_nLastError);
        std::printf("WSAStartup()fail:%s/n", m_strError.c_str());
        std::fflush(stdout);
        return 1;
    }
    OPENSSL_init_ssl(0, nullptr);
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    OPENSSL_init_ssl(0, nullptr);

    m_pCtx = SSL_CTX_new(TLS_client_method());
    if (m_pCtx == nullptr) {
        m_strError = kTlsNullText;
        return Fail(9, nullptr);
    }
    SSL_CTX_set_min_proto_version(m_pCtx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(m_pCtx, TLS1_2_VERSION);
    // The process's one trust store: the system's anchors, and the file and
    // folder a deployment names with SSL_CERT_FILE and SSL_CERT_DIR (in place
    // of OpenSSL's default paths on Linux, beside the ROOT store on Windows).
    // Nothing else is trusted.
    if (!UseProcessTrustStore(m_pCtx)) {
        m_strError = kTlsNullText;
        return Fail(9, nullptr);
    }
    SSL_CTX_set_verify(m_pCtx, SSL_VERIFY_PEER, nullptr);

    const plat::Socket nSocket = plat::OpenStreamSocket();
    if (nSocket == plat::kInvalidSocket) {
        m_nLastError = plat::WSAGetLastError();
        SetSocketError(m_nLastError);
        return Fail(10, nullptr);
    }
    plat::SetNoDelay(nSocket);
    m_nSocket = nSocket;
    const uint32_t uAddr = plat::InetAddr(strIP.c_str());  // 255.255.255.255 if it does not convert
    plat::SetRecvTimeout(nSocket, zq::g_nRecvTimeoutMs.load());

    if (plat::Connect(nSocket, uAddr, uPort) != 0) {
        const int nError = plat::WSAGetLastError();
        if (nError == plat::kWsaEWouldBlock) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else if (nError == plat::kWsaEIsConn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            m_nLastError = nError;
            SetSocketError(nError);
            std::printf("%s%s\n", kConnectFailedText, m_strError.c_str());
            std::fflush(stdout);
            return Fail(2, nullptr);
        }
    }

    SSL* pSSL = SSL_new(m_pCtx);
    if (pSSL == nullptr) {
        m_strError = kTlsNullText;
        return Fail(9, nullptr);
    }
    BIO* pBio = NewSocketBio(nSocket);
    if (pBio == nullptr) {
        m_strError = kTlsNullText;
        return Fail(9, pSSL);
    }
    SSL_set_bio(pSSL, pBio, pBio);  // one reference serves both directions
    SSL_set_connect_state(pSSL);
    plat::SetNonBlocking(nSocket, true);
    const int nClass = Handshake(pSSL);
    if (nClass != SSL_ERROR_NONE) {
        m_strError = CodeText(nClass, TlsErrorClassName(nClass));
        return Fail(3, pSSL);
    }
    plat::SetNonBlocking(nSocket, false);
    // Against the server text as the host gave it, not the address it yielded.
    const int nCheck = CheckCertificate(strServer, pSSL, m_strError);
    if (nCheck != 9) return Fail(nCheck, pSSL);

    m_pSSL = pSSL;
    SSL_CTX_free(m_pCtx);  // the connection keeps the context alive
    m_pCtx = nullptr;
    return 0;
}

// The socket is non-blocking, so that every wait of the handshake is one of
// WaitSocket, which keeps its bound however often signals come; a receive that
// blocks would start its time-out again after each one. A wait that ends with
// the socket not ready is what the receive time-out gives: the handshake fails
// as the target platform reports a timed-out receive.
int CZQClientSocket::Handshake(SSL* pSSL) {
    const int nTimeoutMs = zq::g_nRecvTimeoutMs.load();
    for (;;) {
        ERR_clear_error();
        const int rc = SSL_connect(pSSL);
        // 0 is a handshake that failed in good order: no connection either.
        if (rc == 1) return SSL_ERROR_NONE;
        const int nClass = SSL_get_error(pSSL, rc);
        if (nClass != SSL_ERROR_WANT_READ && nClass != SSL_ERROR_WANT_WRITE) return nClass;
        if (plat::WaitSocket(m_nSocket, nClass == SSL_ERROR_WANT_WRITE, nTimeoutMs) != 1)
            return SSL_ERROR_SYSCALL;
    }
}

int CZQClientSocket::CheckCertificate(std::string strServer, SSL* pSSL, std::string& strError) {
    const std::unique_ptr<X509, decltype(&X509_free)> pCert(SSL_get1_peer_certificate(pSSL), &X509_free);
    if (pCert == nullptr) {
        strError = "4, No certificate information";
        return 4;
    }
    // Only notAfter is compared here; the chain verification of the handshake
    // has judged the whole period of validity already.
    const int nExpiry = X509_cmp_current_time(X509_get0_notAfter(pCert.get()));
    if (nExpiry <= 0) {
        strError = CodeText(nExpiry, ExpiryResultName(nExpiry));
        return 11;
    }
    char* pszPeerName = nullptr;
    const int nMatch = X509_check_host(pCert.get(), strServer.c_str(), strServer.size(), 0, &pszPeerName);
    OPENSSL_free(pszPeerName);
    if (nMatch == 1) return 9;
    strError = CodeText(nMatch, HostMatchResultName(nMatch));
    return 5;
}

void CZQClientSocket::SetSocketError(int32_t nError) {
    m_strError = std::to_string(nError) + ", ";
    AppendWSAErrorName(nError, m_strError);
}

int CZQClientSocket::Fail(int nCode, SSL* pSSL) {
    SSL_free(pSSL);
    SSL_CTX_free(m_pCtx);
    m_pCtx = nullptr;
    if (m_nSocket != plat::kInvalidSocket) {
        plat::CloseSocket(m_nSocket);
        m_nSocket = plat::kInvalidSocket;
    }
    plat::WSACleanup();
    // Leave nothing of this failure in the calling thread's TLS error queue,
    // where it would confuse the next SSL_get_error there.
    ERR_clear_error();
    return nCode;
}
