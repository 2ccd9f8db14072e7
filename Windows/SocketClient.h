// The short-lived connector of the link to the proxy: address, TCP connect,
// TLS 1.2 handshake and certificate check, each failure with a code and a text.
// One per connect attempt, used by the thread that made it.
#pragma once

#include <openssl/ssl.h>

#include <cstdint>
#include <string>

#include "ZQProxyLib.h"
#include "platform/Platform.h"

class CZQClientSocket {
public:
    CZQClientSocket() = default;
    virtual ~CZQClientSocket() = default;
    CZQClientSocket(const CZQClientSocket&) = delete;
    CZQClientSocket& operator=(const CZQClientSocket&) = delete;

    // 0: connected; m_nSocket and m_pSSL pass to the caller, the socket still
    // blocking with the receive time-out set, and this call's socket start-up
    // still counted. Any other code (1 to 6, 9 to 11): m_strError says why, and
    // everything this call made has been released.
    int SSLConnect(std::string strServer, std::string strPort);

    // After a completed handshake: 9 when the server's certificate is in date
    // and names strServer; otherwise 4, 5 or 11 with strError replaced.
    static int CheckCertificate(std::string strServer, SSL* pSSL, std::string& strError);

    // Appends the Windows Sockets name of the code, or "WSA_DEFAULT_ERROR".
    static void AppendWSAErrorName(int32_t nCode, std::string& strText);

    // Probes every host of the list with one plain TCP connect and hands one
    // report to pfnReport (if not null) on the calling thread: 0, or -1 for a
    // list without a single "host:port".
    int ProbeNetwork(ZQNetworkReportHandler pfnReport, const char* pszList,
                     const std::string& strVersion);

    SSL* m_pSSL = nullptr;
    // Invalid until connected: 0 would be a real descriptor here.
    plat::Socket m_nSocket = plat::kInvalidSocket;
    SSL_CTX* m_pCtx = nullptr;
    int32_t m_nLastError = 0;  // the system's code behind codes 1, 2 and 10
    std::string m_strError;

private:
    // Sets the error text to the code and its Windows Sockets name.
    void SetSocketError(int32_t nError);
    // Releases what the call made (connection, context, socket, start-up) and
    // returns nCode.
    int Fail(int nCode, SSL* pSSL);
    // Runs the handshake on the non-blocking m_nSocket, each wait bounded by
    // the receive time-out; 0 or the TLS error class that ended it.
    int Handshake(SSL* pSSL);
};
