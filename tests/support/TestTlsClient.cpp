/*
 * Runs a blocking TLS 1.2 connection from start to end: the constructor connects and shakes hands,
 * Write and Read move bytes, and the destructor frees everything. A failed step leaves Connected()
 * false, after which Write returns false and Read an empty string. OpenSSL's error queue is
 * cleared before calls whose outcome is judged, since leftovers on this thread would distort
 * SSL_get_error.
 */
#include "tests/support/TestTlsClient.h"

#include <openssl/err.h>

#include <algorithm>

#include "tests/support/TestPki.h"
#include "tests/support/TestSockets.h"

namespace zqtest {

namespace {
// Returning 1 overrides OpenSSL's verdict, so the handshake goes on.
int AcceptAnyChain(int, X509_STORE_CTX*) { return 1; }
}  // namespace

TestTlsClient::TestTlsClient(uint16_t uPort, Chain eChain) {
    m_pCtx = SSL_CTX_new(TLS_client_method());
    if (m_pCtx == nullptr) return;
    SSL_CTX_set_min_proto_version(m_pCtx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(m_pCtx, TLS1_2_VERSION);
    if (eChain == Chain::TestCa) {
        // Only the chain is judged. No host name is set, so the certificate's names are not
        // compared.
        SSL_CTX_set_verify(m_pCtx, SSL_VERIFY_PEER, nullptr);
        if (SSL_CTX_load_verify_locations(m_pCtx, TestPki::Get().CaFile().c_str(), nullptr) != 1)
            return;
    } else {
        SSL_CTX_set_verify(m_pCtx, SSL_VERIFY_PEER, AcceptAnyChain);
    }
    m_nFd = ConnectLoopback(uPort);
    if (m_nFd == plat::kInvalidSocket) return;
    m_pSsl = SSL_new(m_pCtx);
    // SSL_set_fd leaves the socket in our hands: SSL_free does not close it, the destructor does.
    if (m_pSsl == nullptr || SSL_set_fd(m_pSsl, m_nFd) != 1) return;
    ERR_clear_error();
    m_bConnected = SSL_connect(m_pSsl) == 1;
}

TestTlsClient::~TestTlsClient() {
    // Both free functions accept null, so a constructor that stopped early is cleaned up too. No
    // close_notify is sent.
    SSL_free(m_pSsl);
    SSL_CTX_free(m_pCtx);
    if (m_nFd != plat::kInvalidSocket) plat::CloseSocket(m_nFd);
    ERR_clear_error();
}

bool TestTlsClient::Write(const std::string& strBytes) {
    ERR_clear_error();
    return m_bConnected &&
           SSL_write(m_pSsl, strBytes.data(), static_cast<int>(strBytes.size())) ==
               static_cast<int>(strBytes.size());
}

std::string TestTlsClient::Read(size_t nBytes, std::chrono::milliseconds timeout) {
    std::string strIn;
    if (!m_bConnected) return strIn;
    const auto tEnd = std::chrono::steady_clock::now() + timeout;
    while (strIn.size() < nBytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            tEnd - std::chrono::steady_clock::now());
        // Must stop before 0 is set below, because a receive time-out of 0 means waiting without
        // end.
        if (left.count() <= 0) break;
        plat::SetRecvTimeout(m_nFd, static_cast<int>(left.count()));
        char aBuf[4096];
        ERR_clear_error();
        // Never asks for more than is still missing: for 5000 bytes, 4096 and then 904 if the
        // first read was full.
        const int n = SSL_read(m_pSsl, aBuf, static_cast<int>(std::min(sizeof aBuf, nBytes - strIn.size())));
        if (n > 0) {
            strIn.append(aBuf, static_cast<size_t>(n));
        } else if (SSL_get_error(m_pSsl, n) != SSL_ERROR_WANT_READ) {
            break;
        }
    }
    return strIn;
}

}  // namespace zqtest
