// The TLS connection's socket transport: retry on a socket with nothing to
// move yet, end of stream, and a write to a closed peer that fails with an
// error instead of ending the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Windows/SocketBio.h"
#include "platform/Platform.h"

namespace {

struct SocketPair {
    int an[2] = {-1, -1};
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, an), 0); }
    ~SocketPair() {
        for (int n : an)
            if (n >= 0) ::close(n);
    }
};

TEST(SocketBio, ReadsRetryUntilDataComeAndSeeTheEndOfTheStream) {
    SocketPair stPair;
    plat::SetNonBlocking(stPair.an[0], true);
    BIO* pBio = NewSocketBio(stPair.an[0]);
    ASSERT_NE(pBio, nullptr);
    EXPECT_EQ(BIO_get_fd(pBio, nullptr), stPair.an[0]);
    char aBuf[8] = {};

    EXPECT_EQ(BIO_read(pBio, aBuf, sizeof aBuf), -1);
    EXPECT_TRUE(BIO_should_retry(pBio));
    EXPECT_TRUE(BIO_should_read(pBio));
    EXPECT_EQ(plat::WSAGetLastError(), plat::kWsaEWouldBlock);

    ASSERT_EQ(::write(stPair.an[1], "abc", 3), 3);
    EXPECT_EQ(BIO_read(pBio, aBuf, sizeof aBuf), 3);
    EXPECT_FALSE(BIO_should_retry(pBio));
    EXPECT_EQ(std::string(aBuf, 3), "abc");
    EXPECT_FALSE(BIO_eof(pBio));

    ::close(stPair.an[1]);
    stPair.an[1] = -1;
    EXPECT_EQ(BIO_read(pBio, aBuf, sizeof aBuf), 0);
    EXPECT_FALSE(BIO_should_retry(pBio));
    EXPECT_TRUE(BIO_eof(pBio));
    BIO_free(pBio);
    // The BIO never closes the socket: it still answers.
    EXPECT_EQ(plat::Send(stPair.an[0], "x", 1), -1);
}

TEST(SocketBio, AWriteToAClosedPeerFailsWithAnErrorAndNoSignal) {
    // The default action of SIGPIPE ends the process, as in a host that never
    // touched it.
    struct sigaction stOld{};
    struct sigaction stDefault{};
    stDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &stDefault, &stOld);
    SocketPair stPair;
    BIO* pBio = NewSocketBio(stPair.an[0]);
    ASSERT_NE(pBio, nullptr);
    ::close(stPair.an[1]);
    stPair.an[1] = -1;

    EXPECT_EQ(BIO_write(pBio, "abc", 3), -1);
    EXPECT_FALSE(BIO_should_retry(pBio));
    EXPECT_EQ(plat::WSAGetLastError(), plat::kWsaEConnReset);
    EXPECT_EQ(plat::Send(stPair.an[0], "abc", 3), -1);
    EXPECT_EQ(plat::WSAGetLastError(), plat::kWsaEConnReset);
    BIO_free(pBio);
    ::sigaction(SIGPIPE, &stOld, nullptr);
}

}  // namespace
