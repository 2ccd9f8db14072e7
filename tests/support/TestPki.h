// Certificates for the TLS tests, made afresh with OpenSSL in a temporary
// directory the first time a test asks for them, and removed at process exit.
// Nothing here is checked in, so nothing can expire in the repository.
#pragma once

#include <string>

namespace zqtest {

// The leaf certificates a test peer can present. All but Untrusted are signed
// by the test CA; all share one key.
enum class TestCert {
    Server,     // DNS "127.0.0.1" and "proxy.test.com.tw", IP 127.0.0.1; valid now
    Expired,    // the names of Server; notAfter yesterday
    WrongName,  // DNS "wrong.example" only
    Untrusted,  // the names of Server, signed by a second CA nobody trusts
    IpOnly,     // IP 127.0.0.1 only, common name "proxy.test.com.tw"
};

// Host name that the Server, Expired and Untrusted certificates carry.
inline constexpr const char* kTestHostName = "proxy.test.com.tw";

class TestPki {
public:
    // Made once per process; thread-safe.
    static const TestPki& Get();

    const std::string& Directory() const { return m_strDir; }
    const std::string& CaFile() const { return m_strCaFile; }  // PEM of the test CA
    std::string CertFile(TestCert eCert) const;                // PEM of the leaf alone
    const std::string& KeyFile() const { return m_strKeyFile; }  // PEM key of every leaf

    // Points OpenSSL's default trust store at the test CA (SSL_CERT_FILE) and at
    // an empty directory (SSL_CERT_DIR), so the system's anchors play no part
    // (Windows' root store, still read there, signed none of the test
    // certificates), and has the library's next connect load its trust store
    // from there.
    // Call before any thread is started: it changes the environment.
    void TrustTestCa() const;

    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;
    ~TestPki();

private:
    TestPki();

    std::string m_strDir;
    std::string m_strCertDir;  // empty on purpose
    std::string m_strCaFile;
    std::string m_strKeyFile;
};

}  // namespace zqtest
