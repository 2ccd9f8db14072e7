// The TLS connection's socket transport: retry on a socket with nothing to
// move yet, end of stream, and a write to a reset peer that fails with an
// error instead of ending the process.
#include <gtest/gtest.h>

#include "Windows/SocketBio.h"
#include "platform/Platform.h"
#include "tests/support/TestSockets.h"

namespace {

struct SocketPair {
    plat::Socket as[2] = {plat::kInvalidSocket, plat::kInvalidSocket};
    SocketPair() { EXPECT_TRUE(zqtest::MakeSocketPair(as)); }
    ~SocketPair() {
        for (plat::Socket s : as)
            if (s != plat::kInvalidSocket) plat::CloseSocket(s);
    }
    void Close(int i, bool bReset) {
        if (bReset)
            zqtest::CloseWithReset(as[i]);
        else
            plat::CloseSocket(as[i]);
        as[i] = plat::kInvalidSocket;
    }
};

TEST(SocketBio, ReadsRetryUntilDataComeAndSeeTheEndOfTheStream) {
    SocketPair stPair;
    BIO* pBio = NewSocketBio(stPair.as[0]);
    ASSERT_NE(pBio, nullptr);
    EXPECT_EQ(static_cast<plat::Socket>(BIO_get_fd(pBio, nullptr)), stPair.as[0]);
    char aBuf[8] = {};

    EXPECT_EQ(BIO_read(pBio, aBuf, sizeof aBuf), -1);
    EXPECT_TRUE(BIO_should_retry(pBio));
    EXPECT_TRUE(BIO_should_read(pBio));
    EXPECT_EQ(plat::WSAGetLastError(), plat::kWsaEWouldBlock);

    ASSERT_EQ(plat::Send(stPair.as[1], "abc", 3), 3);
    ASSERT_EQ(plat::WaitSocket(stPair.as[0], false, 5000), 1);
    EXPECT_EQ(BIO_read(pBio, aBuf, sizeof aBuf), 3);
    EXPECT_FALSE(BIO_should_retry(pBio));
    EXPECT_EQ(std::string(aBuf, 3), "abc");
    EXPECT_FALSE(BIO_eof(pBio));

    stPair.Close(1, false);
    ASSERT_EQ(plat::WaitSocket(stPair.as[0], false, 5000), 1);
    EXPECT_EQ(BIO_read(pBio, aBuf, sizeof aBuf), 0);
    EXPECT_FALSE(BIO_should_retry(pBio));
    EXPECT_TRUE(BIO_eof(pBio));
    BIO_free(pBio);
    // The BIO never closes the socket: the connection's owner does.
    EXPECT_TRUE(zqtest::IsSocketOpen(stPair.as[0]));
}

TEST(SocketBio, AWriteToAResetPeerFailsWithAnErrorAndNoSignal) {
    const zqtest::DefaultBrokenPipeAction stDefault;
    SocketPair stPair;
    BIO* pBio = NewSocketBio(stPair.as[0]);
    ASSERT_NE(pBio, nullptr);
    stPair.Close(1, true);
    // The reset has arrived once the socket reads as ready.
    ASSERT_EQ(plat::WaitSocket(stPair.as[0], false, 5000), 1);

    EXPECT_EQ(BIO_write(pBio, "abc", 3), -1);
    EXPECT_FALSE(BIO_should_retry(pBio));
    EXPECT_EQ(plat::WSAGetLastError(), plat::kWsaEConnReset);
    EXPECT_EQ(plat::Send(stPair.as[0], "abc", 3), -1);
    EXPECT_EQ(plat::WSAGetLastError(), plat::kWsaEConnReset);
    BIO_free(pBio);
}

}  // namespace
