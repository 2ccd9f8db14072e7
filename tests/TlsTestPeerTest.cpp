// The test peer and the certificate factory, tried with a plain OpenSSL client.
#include <gtest/gtest.h>
#include <openssl/err.h>

#include "platform/Platform.h"
#include "tests/support/TestSockets.h"
#include "tests/support/TestTlsClient.h"
#include "tests/support/TlsTestPeer.h"

namespace {

using namespace std::chrono_literals;
using zqtest::PeerOptions;
using zqtest::TestCert;
using zqtest::TestTlsClient;
using zqtest::TlsTestPeer;

const std::string kHtbt = "\x1B" "0HTBT";
const std::string kHtbr = "\x1B" "1HTBR";

// A session login frame: type 0x22, 369 body bytes.
std::string SessionLoginFrame(char cFill) { return "\x1B\x22" + std::string(369, cFill); }

TEST(TestPki, ChainsVerifyAgainstTheTestCaAsIntended) {
    struct Case {
        TestCert eCert;
        bool bVerifies;
    };
    const Case kCases[] = {
        {TestCert::Server, true},     {TestCert::WrongName, true}, {TestCert::IpOnly, true},
        {TestCert::Expired, false},   {TestCert::Untrusted, false},
    };
    for (const Case& c : kCases) {
        TlsTestPeer peer(PeerOptions{c.eCert});
        TestTlsClient client(peer.Port(), TestTlsClient::Chain::TestCa);
        EXPECT_EQ(client.Connected(), c.bVerifies) << static_cast<int>(c.eCert);
        // A handshake the client refused ends the connection and makes no client.
        if (!c.bVerifies) {
            EXPECT_TRUE(peer.WaitForClientGone(2s));
        }
        EXPECT_EQ(peer.WaitForClient(c.bVerifies ? 2s : 0s), c.bVerifies) << static_cast<int>(c.eCert);
    }
}

TEST(TlsTestPeer, CutsFramesAnswersHeartbeatsAndSends) {
    TlsTestPeer peer;
    TestTlsClient client(peer.Port(), TestTlsClient::Chain::TestCa);
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(peer.WaitForClient(2s));

    // A frame split over two writes, then a heartbeat request in the same write.
    const std::string strLogin = SessionLoginFrame('a');
    ASSERT_TRUE(client.Write(strLogin.substr(0, 100)));
    ASSERT_TRUE(client.Write(strLogin.substr(100) + kHtbt));
    ASSERT_TRUE(peer.WaitForFrames(2, 2s));
    const auto vFrames = peer.Frames();
    ASSERT_EQ(vFrames.size(), 2u);
    EXPECT_EQ(vFrames[0].nClient, 1);
    EXPECT_EQ(vFrames[0].uType, 0x22);
    EXPECT_EQ(vFrames[0].strFrame, strLogin);
    EXPECT_EQ(vFrames[1].uType, 0x30);
    EXPECT_EQ(vFrames[1].strFrame, kHtbt);
    EXPECT_EQ(client.Read(kHtbr.size(), 2s), kHtbr);

    // A session result: 772 body bytes, zero-padded.
    ASSERT_TRUE(peer.SendFrame(0x23, "0000"));
    std::string strExpected = "\x1B\x23" "0000";
    strExpected.resize(774, '\0');
    EXPECT_EQ(client.Read(774, 2s), strExpected);
    ASSERT_TRUE(peer.Send("raw"));
    EXPECT_EQ(client.Read(3, 2s), "raw");
    EXPECT_TRUE(peer.Unparsed().empty());
}

TEST(TlsTestPeer, KeepsBytesThatAreNoFrame) {
    TlsTestPeer peer;
    TestTlsClient client(peer.Port(), TestTlsClient::Chain::TestCa);
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Write(kHtbt + "\x1B\x7Fxyz" + kHtbt));
    ASSERT_TRUE(peer.WaitForFrames(1, 2s));
    for (int i = 0; i < 100 && peer.Unparsed().size() < 11; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(peer.Unparsed(), "\x1B\x7Fxyz" + kHtbt);
    EXPECT_EQ(peer.Frames().size(), 1u);
}

TEST(TlsTestPeer, SilentOrNotReadingPeerAnswersNothing) {
    TlsTestPeer peer(PeerOptions{TestCert::Server, true, false});
    TestTlsClient client(peer.Port(), TestTlsClient::Chain::TestCa);
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Write(kHtbt));
    ASSERT_TRUE(peer.WaitForFrames(1, 2s));
    EXPECT_EQ(client.Read(1, 300ms), "");

    peer.StopReading();
    ASSERT_TRUE(client.Write(kHtbt));
    EXPECT_FALSE(peer.WaitForFrames(2, 300ms));
}

TEST(TlsTestPeer, CloseAndResetEndTheClientAndTheNextOneIsServed) {
    TlsTestPeer peer;
    {
        TestTlsClient client(peer.Port(), TestTlsClient::Chain::TestCa);
        ASSERT_TRUE(peer.WaitForClient(2s));
        peer.Close();
        EXPECT_TRUE(peer.WaitForClientGone(0ms));
        EXPECT_EQ(client.Read(1, 2s), "");
        EXPECT_EQ(SSL_get_shutdown(client.Ssl()) & SSL_RECEIVED_SHUTDOWN, SSL_RECEIVED_SHUTDOWN);
        EXPECT_FALSE(peer.Send(kHtbr));  // no client now
    }
    {
        TestTlsClient client(peer.Port(), TestTlsClient::Chain::TestCa);
        ASSERT_TRUE(peer.WaitForClient(2s, 2));
        ASSERT_TRUE(client.Write(kHtbt));
        ASSERT_TRUE(peer.WaitForFrames(1, 2s));
        EXPECT_EQ(peer.Frames()[0].nClient, 2);
        EXPECT_EQ(client.Read(kHtbr.size(), 2s), kHtbr);
        peer.Reset();
        char c;
        zqtest::ClearLastSocketError();
        ERR_clear_error();
        EXPECT_LE(SSL_read(client.Ssl(), &c, 1), 0);
        EXPECT_TRUE(zqtest::LastSocketErrorIsReset());
    }
}

// Two answers to each request, as a proxy gives a result and then a reply: with
// Nagle's rule the second waits for the client's delayed acknowledgement, some
// 40 ms a round on Linux.
TEST(TlsTestPeer, NoDelaySendsTheSecondAnswerAtOnce) {
    PeerOptions stOptions;
    stOptions.bNoDelay = true;
    TlsTestPeer peer(stOptions);
    TestTlsClient client(peer.Port(), TestTlsClient::Chain::TestCa);
    ASSERT_TRUE(client.Connected());
    constexpr int kRounds = 30;
    const auto tStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        ASSERT_TRUE(client.Write(kHtbt));
        ASSERT_TRUE(peer.WaitForFrames(static_cast<size_t>(i + 1), 2s));
        ASSERT_TRUE(peer.Send("a"));
        ASSERT_TRUE(peer.Send("b"));
        ASSERT_EQ(client.Read(kHtbr.size() + 2, 2s), kHtbr + "ab");
    }
    const auto tTaken = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - tStart);
    // Half the delayed acknowledgement's wait: room for a loaded machine.
    EXPECT_LT(tTaken.count(), (kRounds * 20ms).count());
}

TEST(TlsTestPeer, StalledPeerAcceptsAndNeverAnswers) {
    TlsTestPeer peer(PeerOptions{TestCert::Server, false});
    const plat::Socket nFd = zqtest::ConnectLoopback(peer.Port());
    ASSERT_NE(nFd, plat::kInvalidSocket);
    EXPECT_TRUE(peer.WaitForClient(2s));
    ASSERT_EQ(plat::Send(nFd, "hello", 5), 5);
    EXPECT_EQ(plat::WaitSocket(nFd, false, 300), 0);
    EXPECT_FALSE(peer.Send("x"));  // there is no TLS to send on
    plat::CloseSocket(nFd);
    EXPECT_TRUE(peer.WaitForClientGone(2s));
}

}  // namespace
