// A plain OpenSSL TLS 1.2 client on the calling thread, for tests that need a
// connection the library did not make: to try the peer itself, or to hand a
// connection with a chosen certificate to a check of the library.
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace zqtest {

class TestTlsClient {
public:
    enum class Chain {
        TestCa,     // verify against the test CA only
        AcceptAny,  // a verify callback that lets every chain pass
    };

    // Connects to 127.0.0.1 at the port and completes the handshake.
    TestTlsClient(uint16_t uPort, Chain eChain);
    ~TestTlsClient();
    TestTlsClient(const TestTlsClient&) = delete;
    TestTlsClient& operator=(const TestTlsClient&) = delete;

    bool Connected() const { return m_bConnected; }
    SSL* Ssl() const { return m_pSsl; }
    bool Write(const std::string& strBytes);
    // Up to nBytes: what has arrived when they are all there, the peer closes or
    // the time-out passes.
    std::string Read(size_t nBytes, std::chrono::milliseconds timeout);

private:
    SSL_CTX* m_pCtx = nullptr;
    SSL* m_pSsl = nullptr;
    plat::Socket m_nFd = plat::kInvalidSocket;
    bool m_bConnected = false;
};

}  // namespace zqtest
