// The TLS socket client against the test peer: result codes and texts, what is
// handed over on success and what is released on failure.
#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "Windows/SocketClient.h"
#include "Windows/TrustStore.h"
#include "platform/Platform.h"
#include "protocol/Cp950Texts.h"
#include "session/Settings.h"
#include "tests/support/Descriptors.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestPki.h"
#include "tests/support/TestSockets.h"
#include "tests/support/TestSystem.h"
#include "tests/support/TestTlsClient.h"
#include "tests/support/TlsTestPeer.h"

namespace {

using namespace std::chrono_literals;
using zqtest::PeerOptions;
using zqtest::TestCert;
using zqtest::TlsTestPeer;

const std::string kHtbt = "\x1B" "0HTBT";
const std::string kHtbr = "\x1B" "1HTBR";

class SocketClient : public ::testing::Test {
protected:
    void SetUp() override {
        zqtest::TestPki::Get().TrustTestCa();
        plat::SetNameLookup(zqtest::LoopbackLookup);
        zq::SetHostNameSuffix(".com.tw");
        zq::g_nRecvTimeoutMs = 300;
    }
    void TearDown() override {
        plat::SetNameLookup(nullptr);
        zq::g_nRecvTimeoutMs = 5000;
    }
};

// Releases what a successful SSLConnect handed over, as its caller would.
void ReleaseConnection(CZQClientSocket& client) {
    SSL_free(client.m_pSSL);
    plat::CloseSocket(client.m_nSocket);
    plat::WSACleanup();
}

TEST_F(SocketClient, ConnectsAndHandsOverABlockingSocketAndTheConnection) {
    TlsTestPeer peer;
    const int nStarts = plat::SocketStartupCount();
    CZQClientSocket client;
    ASSERT_EQ(client.SSLConnect("127.0.0.1", peer.PortText()), 0) << client.m_strError;
    EXPECT_EQ(client.m_strError, "");
    EXPECT_EQ(client.m_pCtx, nullptr);
    ASSERT_NE(client.m_pSSL, nullptr);
    EXPECT_EQ(static_cast<plat::Socket>(SSL_get_fd(client.m_pSSL)), client.m_nSocket);
    EXPECT_EQ(SSL_version(client.m_pSSL), TLS1_2_VERSION);
    EXPECT_EQ(plat::SocketStartupCount(), nStarts + 1);

    EXPECT_TRUE(zqtest::IsBlocking(client.m_nSocket));
    EXPECT_FALSE(zqtest::IsInheritedByChildren(client.m_nSocket));
    EXPECT_EQ(zqtest::RecvTimeoutMs(client.m_nSocket), 300);
    EXPECT_TRUE(zqtest::NoDelayOn(client.m_nSocket));

    // The connection is usable as it stands: a heartbeat there and back.
    ASSERT_EQ(SSL_write(client.m_pSSL, kHtbt.data(), 6), 6);
    ASSERT_TRUE(peer.WaitForFrames(1, 2s));
    char aBuf[6];
    ASSERT_EQ(SSL_read(client.m_pSSL, aBuf, 6), 6);
    EXPECT_EQ(std::string(aBuf, 6), kHtbr);
    ReleaseConnection(client);
}

TEST_F(SocketClient, PortTextIsReadAsAtoiReadsItModulo65536) {
    TlsTestPeer peer;
    const std::string strPort = peer.PortText();
    const std::string kPortTexts[] = {
        strPort, " " + strPort, "+" + strPort, strPort + "abc", std::to_string(peer.Port() + 65536),
    };
    int nClients = 0;
    for (const std::string& strText : kPortTexts) {
        CZQClientSocket client;
        EXPECT_EQ(client.SSLConnect("127.0.0.1", strText), 0) << "[" << strText << "] " << client.m_strError;
        EXPECT_TRUE(peer.WaitForClient(2s, ++nClients)) << "[" << strText << "]";
        ReleaseConnection(client);
        EXPECT_TRUE(peer.WaitForClientGone(2s));
    }
}

// Every failure against a real peer: its code and text, nothing on the console,
// and nothing left behind: no descriptor, no TLS object (ASan), no socket
// start-up, no connection at the server.
TEST_F(SocketClient, FailuresAgainstThePeerReleaseEverything) {
    struct Case {
        PeerOptions stPeer;
        std::string strServer;
        int nCode;
        std::string strError;
    };
    const Case kCases[] = {
        // The chain verification of the handshake: an unknown CA, a lapsed date.
        {{TestCert::Untrusted}, "127.0.0.1", 3, "1, SSL_DEFAULT_ERROR"},
        {{TestCert::Expired}, "127.0.0.1", 3, "1, SSL_DEFAULT_ERROR"},
        // TCP accepted, the handshake never answered: one receive time-out.
        {{TestCert::Server, false}, "127.0.0.1", 3, "5, SSL_ERROR_SYSCALL"},
        // The host check takes the server text as given, whatever GetIP made of it.
        {{TestCert::WrongName}, "127.0.0.1", 5, "0, FAILED_MATCH"},
        {{TestCert::Server}, "127.0.0.1:443", 5, "0, FAILED_MATCH"},
        {{TestCert::Server}, "127.0.0.1 443", 5, "0, FAILED_MATCH"},
        {{TestCert::Server}, "https://127.0.0.1/", 5, "0, FAILED_MATCH"},
        {{TestCert::Server}, "https://proxy.test.com.tw/", 5, "0, FAILED_MATCH"},
        // Address entries are not compared; the common name stands in for
        // missing DNS names.
        {{TestCert::IpOnly}, "127.0.0.1", 5, "0, FAILED_MATCH"},
    };
    {
        // The first connect of a process may leave OpenSSL's own state behind.
        TlsTestPeer peer;
        CZQClientSocket client;
        ASSERT_EQ(client.SSLConnect("127.0.0.1", peer.PortText()), 0) << client.m_strError;
        ReleaseConnection(client);
    }
    for (const Case& c : kCases) {
        const int nDescriptors = zqtest::OpenDescriptorCount();
        const int nStarts = plat::SocketStartupCount();
        {
            TlsTestPeer peer(c.stPeer);
            CZQClientSocket client;
            testing::internal::CaptureStdout();
            const auto tStart = std::chrono::steady_clock::now();
            EXPECT_EQ(client.SSLConnect(c.strServer, peer.PortText()), c.nCode) << c.strServer;
            const auto elapsed = std::chrono::steady_clock::now() - tStart;
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(client.m_strError, c.strError) << c.strServer;
            EXPECT_EQ(client.m_pSSL, nullptr);
            EXPECT_EQ(client.m_pCtx, nullptr);
            EXPECT_EQ(client.m_nSocket, plat::kInvalidSocket);
            EXPECT_TRUE(peer.WaitForClientGone(2s)) << c.strServer;
            if (!c.stPeer.bHandshake) {
                EXPECT_GE(elapsed, 290ms);
                EXPECT_LT(elapsed, 2s);
            }
        }
        EXPECT_EQ(zqtest::OpenDescriptorCount(), nDescriptors) << c.strServer;
        EXPECT_EQ(plat::SocketStartupCount(), nStarts) << c.strServer;
    }
}

// A signal every 20 ms used to restart the receive time-out of each wait of
// the handshake, so a silent server held the call for as long as they came.
TEST_F(SocketClient, SignalsDoNotStretchTheHandshakesTimeOut) {
    for (const bool bRestart : {false, true}) {
        TlsTestPeer peer(PeerOptions{TestCert::Server, false});
        CZQClientSocket client;
        int nCode = -1;
        std::chrono::steady_clock::duration elapsed{};
        const bool bSignals = zqtest::RunWhileSignalled(
            20ms, 4s,
            [&] {
                const auto tStart = std::chrono::steady_clock::now();
                nCode = client.SSLConnect("127.0.0.1", peer.PortText());
                elapsed = std::chrono::steady_clock::now() - tStart;
            },
            bRestart);
        if (!bSignals) GTEST_SKIP() << "no signals that interrupt a wait on this system";
        EXPECT_EQ(nCode, 3) << "SA_RESTART " << bRestart;
        EXPECT_EQ(client.m_strError, "5, SSL_ERROR_SYSCALL");
        EXPECT_GE(elapsed, 290ms);
        EXPECT_LT(elapsed, 1500ms) << "SA_RESTART " << bRestart;
        EXPECT_TRUE(peer.WaitForClientGone(2s));
    }
}

// One trust store per process: every connect's own context verifies against
// the same store, loaded by the first connect, and an unknown CA, a lapsed
// date or a wrong name still fails against it.
TEST_F(SocketClient, ContextsShareOneTrustStoreThatStillRefusesBadChains) {
    TlsTestPeer firstPeer;  // a peer serves one client at a time
    TlsTestPeer secondPeer;
    CZQClientSocket first;
    CZQClientSocket second;
    ASSERT_EQ(first.SSLConnect("127.0.0.1", firstPeer.PortText()), 0) << first.m_strError;
    ASSERT_EQ(second.SSLConnect("127.0.0.1", secondPeer.PortText()), 0) << second.m_strError;
    SSL_CTX* pFirstCtx = SSL_get_SSL_CTX(first.m_pSSL);
    SSL_CTX* pSecondCtx = SSL_get_SSL_CTX(second.m_pSSL);
    EXPECT_NE(pFirstCtx, pSecondCtx);
    EXPECT_EQ(SSL_CTX_get_cert_store(pFirstCtx), SSL_CTX_get_cert_store(pSecondCtx));
    ReleaseConnection(first);
    ReleaseConnection(second);

    const std::pair<TestCert, int> kBad[] = {
        {TestCert::Untrusted, 3}, {TestCert::Expired, 3}, {TestCert::WrongName, 5}};
    for (const auto& [eCert, nCode] : kBad) {
        TlsTestPeer badPeer(PeerOptions{eCert});
        CZQClientSocket client;
        EXPECT_EQ(client.SSLConnect("127.0.0.1", badPeer.PortText()), nCode) << client.m_strError;
    }
}

// The test CA under its subject-hash name, as a certificate folder holds it.
std::string HashedCaDirectory() {
    const zqtest::TestPki& pki = zqtest::TestPki::Get();
    const std::string strDir = pki.Directory() + "/hashed";
    std::filesystem::create_directories(strDir);
    std::FILE* pFile = std::fopen(pki.CaFile().c_str(), "r");
    X509* pCa = pFile != nullptr ? PEM_read_X509(pFile, nullptr, nullptr, nullptr) : nullptr;
    if (pFile != nullptr) std::fclose(pFile);
    if (pCa == nullptr) return "";
    char aName[16];
    std::snprintf(aName, sizeof aName, "%08lx.0", X509_subject_name_hash(pCa));
    X509_free(pCa);
    std::filesystem::copy_file(pki.CaFile(), strDir + "/" + aName,
                               std::filesystem::copy_options::overwrite_existing);
    return strDir;
}

// The trust store reads the file SSL_CERT_FILE names and the folder
// SSL_CERT_DIR names, each on its own. Where the system keeps its roots apart
// from files, OpenSSL's built-in default file is no part of it even when
// neither variable is set: a CA placed there is still unknown (placed only in
// Wine's own drive, never on a real system).
TEST_F(SocketClient, TrustStoreReadsTheNamedFileAndFolderAndNothingBuiltIn) {
    const zqtest::TestPki& pki = zqtest::TestPki::Get();
    const std::string strHashed = HashedCaDirectory();
    ASSERT_NE(strHashed, "");
    const std::string strNowhere = pki.Directory() + "/none.pem";
    const std::string strEmpty = pki.Directory() + "/no-certs";
    const bool bPlaceBuiltIn = plat::kRootStoreApartFromFiles && zqtest::RunningUnderWine();
    const std::filesystem::path builtIn = X509_get_default_cert_file();
    if (bPlaceBuiltIn) {
        std::filesystem::create_directories(builtIn.parent_path());
        std::filesystem::copy_file(pki.CaFile(), builtIn,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    struct Case {
        std::string strFile, strDir;
        int nCode;
    };
    const Case kCases[] = {
        {pki.CaFile(), strEmpty, 0},
        {strNowhere, strHashed, 0},
        {strNowhere, strEmpty, 3},
        {"", "", 3},  // neither set: OpenSSL's defaults, the system's store on Linux
    };
    for (const Case& c : kCases) {
        zqtest::SetEnvironment("SSL_CERT_FILE", c.strFile);
        zqtest::SetEnvironment("SSL_CERT_DIR", c.strDir);
        ForgetProcessTrustStore();
        TlsTestPeer peer;
        CZQClientSocket client;
        EXPECT_EQ(client.SSLConnect("127.0.0.1", peer.PortText()), c.nCode)
            << c.strFile << " " << c.strDir << ": " << client.m_strError;
        if (client.m_pSSL != nullptr) ReleaseConnection(client);
    }
    if (bPlaceBuiltIn) std::filesystem::remove(builtIn);
    pki.TrustTestCa();
}

// A host with a C runtime of its own (MSVC, .NET) names the file through the
// system's environment, which this library's runtime does not copy.
TEST_F(SocketClient, TrustFileNamedThroughTheSystemsEnvironmentIsRead) {
    const zqtest::TestPki& pki = zqtest::TestPki::Get();
    zqtest::SetEnvironment("SSL_CERT_FILE", "");
    zqtest::SetSystemEnvironment("SSL_CERT_FILE", pki.CaFile());
    ForgetProcessTrustStore();
    TlsTestPeer peer;
    CZQClientSocket client;
    EXPECT_EQ(client.SSLConnect("127.0.0.1", peer.PortText()), 0) << client.m_strError;
    if (client.m_pSSL != nullptr) ReleaseConnection(client);
    pki.TrustTestCa();
}

// A first read that finds no certificate at all is not kept: the file named
// afterwards is read by the next connect. Windows' root store always holds
// certificates, so there the first read is kept whatever the files give.
TEST_F(SocketClient, TrustStoreWithoutACertificateIsReadAgainByTheNextConnect) {
    if (plat::ForEachSystemRootCertificate([](const unsigned char*, size_t, void*) {}, nullptr) > 0)
        GTEST_SKIP() << "the system's root store holds certificates";
    const zqtest::TestPki& pki = zqtest::TestPki::Get();
    const std::string strNowhere = pki.Directory() + "/none.pem";
    zqtest::SetEnvironment("SSL_CERT_DIR", pki.Directory() + "/no-certs");
    ForgetProcessTrustStore();
    struct Step {
        std::string strFile;
        int nCode;
    };
    // Once a read has found the CA, that store stays whatever the file is later.
    const Step kSteps[] = {{strNowhere, 3}, {pki.CaFile(), 0}, {strNowhere, 0}};
    for (const Step& step : kSteps) {
        zqtest::SetEnvironment("SSL_CERT_FILE", step.strFile);
        TlsTestPeer peer;
        CZQClientSocket client;
        EXPECT_EQ(client.SSLConnect("127.0.0.1", peer.PortText()), step.nCode)
            << step.strFile << ": " << client.m_strError;
        if (client.m_pSSL != nullptr) ReleaseConnection(client);
    }
    pki.TrustTestCa();
}

TEST_F(SocketClient, HostNameAndCommonNameMatch) {
    const TestCert kCerts[] = {TestCert::Server, TestCert::IpOnly};
    for (TestCert eCert : kCerts) {
        TlsTestPeer peer(PeerOptions{eCert});
        CZQClientSocket client;
        EXPECT_EQ(client.SSLConnect(zqtest::kTestHostName, peer.PortText()), 0) << client.m_strError;
        ReleaseConnection(client);
    }
}

TEST_F(SocketClient, RefusedConnectReturns2AndSaysSoOnTheConsole) {
    zqtest::LoopbackPort port(zqtest::LoopbackPort::Mode::Refusing);
    const std::string kPortTexts[] = {port.PortText(), "abc"};  // "abc" is port 0
    for (const std::string& strPort : kPortTexts) {
        const int nDescriptors = zqtest::OpenDescriptorCount();
        const int nStarts = plat::SocketStartupCount();
        CZQClientSocket client;
        testing::internal::CaptureStdout();
        EXPECT_EQ(client.SSLConnect("127.0.0.1", strPort), 2);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string(kConnectFailedText) + "10061, WSAECONNREFUSED\n");
        EXPECT_EQ(client.m_strError, "10061, WSAECONNREFUSED");
        EXPECT_EQ(client.m_nLastError, 10061);
        EXPECT_EQ(client.m_pCtx, nullptr);
        EXPECT_EQ(zqtest::OpenDescriptorCount(), nDescriptors);
        EXPECT_EQ(plat::SocketStartupCount(), nStarts);
    }
}

TEST_F(SocketClient, RefusedServerTextReturns6WithTheReasonOfGetIP) {
    const int nStarts = plat::SocketStartupCount();
    CZQClientSocket client;
    EXPECT_EQ(client.SSLConnect("nowhere", "443"), 6);
    EXPECT_EQ(client.m_strError, std::string(kGetIPMessageB) + "nowhere");
    EXPECT_EQ(plat::SocketStartupCount(), nStarts);
}

TEST_F(SocketClient, NoSocketReturns10) {
    if (!zqtest::kCanExhaustDescriptors)
        GTEST_SKIP() << "Windows has no limit on open sockets that a test could lower";
    TlsTestPeer peer;
    {
        // What is made once per process (patterns, the sanitizers' caches) must
        // not be made while no descriptor can be had.
        CZQClientSocket warmUp;
        ASSERT_EQ(warmUp.SSLConnect("127.0.0.1", peer.PortText()), 0) << warmUp.m_strError;
        ReleaseConnection(warmUp);
    }
    const int nStarts = plat::SocketStartupCount();
    CZQClientSocket client;
    int nCode;
    {
        zqtest::DescriptorsExhausted noMore;
        nCode = client.SSLConnect("127.0.0.1", peer.PortText());
    }
    EXPECT_EQ(nCode, 10);
    EXPECT_EQ(client.m_strError, "10024, WSAEMFILE");
    EXPECT_EQ(client.m_nLastError, 10024);
    EXPECT_EQ(client.m_pCtx, nullptr);
    EXPECT_EQ(plat::SocketStartupCount(), nStarts);
}

// On a connection of the test's own whose verify callback lets every chain pass,
// so that the certificate reaches the check whatever its dates. A server without
// a certificate (code 4) cannot be had: a TLS 1.2 server with the default cipher
// list needs one.
TEST_F(SocketClient, CheckCertificateOnItsOwn) {
    struct Case {
        TestCert eCert;
        std::string strServer;
        int nCode;
        std::string strError;  // "before" when left alone
    };
    const Case kCases[] = {
        {TestCert::Server, "127.0.0.1", 9, "before"},
        {TestCert::Server, "proxy.test.com.tw", 9, "before"},
        {TestCert::Server, "PROXY.test.com.TW", 9, "before"},
        {TestCert::Expired, "127.0.0.1", 11, "-1, CERTIFICATE_EXPIRE"},
        {TestCert::Expired, "wrong.example", 11, "-1, CERTIFICATE_EXPIRE"},  // expiry comes first
        {TestCert::WrongName, "127.0.0.1", 5, "0, FAILED_MATCH"},
        {TestCert::WrongName, "wrong.example", 9, "before"},
    };
    for (const Case& c : kCases) {
        TlsTestPeer peer(PeerOptions{c.eCert});
        zqtest::TestTlsClient tls(peer.Port(), zqtest::TestTlsClient::Chain::AcceptAny);
        ASSERT_TRUE(tls.Connected());
        std::string strError = "before";
        EXPECT_EQ(CZQClientSocket::CheckCertificate(c.strServer, tls.Ssl(), strError), c.nCode)
            << c.strServer;
        EXPECT_EQ(strError, c.strError) << c.strServer;
    }
}

TEST(AppendWSAErrorName, AppendsTheNameOrTheDefault) {
    const std::pair<int, std::string> kCases[] = {
        {6, "WSA_INVALID_HANDLE"},        {997, "WSA_IO_PENDING"},
        {10035, "WSAEWOULDBLOCK"},         {10061, "WSAECONNREFUSED"},
        {10071, "WSAEREMOTE"},             {10091, "WSASYSNOTREADY"},
        {10112, "WSAEREFUSED"},            {11001, "WSAHOST_NOT_FOUND"},
        {11024, "WSA_QOS_EUNKOWNPSOBJ"},   {11031, "WSA_QOS_RESERVED_PETYPE"},
        {0, "WSA_DEFAULT_ERROR"},          {-1, "WSA_DEFAULT_ERROR"},
        {10000, "WSA_DEFAULT_ERROR"},      {10072, "WSA_DEFAULT_ERROR"},
        {11032, "WSA_DEFAULT_ERROR"},      {61, "WSA_DEFAULT_ERROR"},
    };
    for (const auto& [nCode, strName] : kCases) {
        std::string strText = "x, ";
        CZQClientSocket::AppendWSAErrorName(nCode, strText);
        EXPECT_EQ(strText, "x, " + strName) << nCode;
    }
}

}  // namespace
