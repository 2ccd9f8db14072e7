// Waiting on a socket: the time-out bounds the whole wait, and a wake signal
// ends it early until it is cleared.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/Platform.h"
#include "session/ZQClient.h"
#include "tests/support/TestSockets.h"
#include "tests/support/TestSystem.h"

namespace {

using namespace std::chrono_literals;

struct SocketPair {
    plat::Socket as[2] = {plat::kInvalidSocket, plat::kInvalidSocket};
    SocketPair() { EXPECT_TRUE(zqtest::MakeSocketPair(as)); }
    ~SocketPair() {
        for (plat::Socket s : as) plat::CloseSocket(s);
    }
};

int64_t MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
        .count();
}

TEST(SocketWait, SignalsDoNotStretchTheTimeOut) {
    SocketPair stPair;
    int nResult = -5;
    int64_t nMs = 0;
    // A signal every 20 ms for up to 3 s; each one used to restart the 300 ms.
    const bool bSignals = zqtest::RunWhileSignalled(20ms, 3s, [&] {
        const auto t0 = std::chrono::steady_clock::now();
        nResult = plat::WaitSocket(stPair.as[0], false, 300);
        nMs = MsSince(t0);
    });
    if (!bSignals) GTEST_SKIP() << "no signals that interrupt a wait on this system";
    EXPECT_EQ(nResult, 0);
    EXPECT_GE(nMs, 290);
    EXPECT_LT(nMs, 1000);
}

// A wait on a wake that is not raised sees what becomes ready while it waits,
// in either direction.
void WaitWithAWakeSeesTheSocketBecomeReady() {
    SocketPair stPair;
    plat::WakeSignal stWake;
    ASSERT_TRUE(stWake.IsOpen());
    std::thread sender([&] {
        std::this_thread::sleep_for(50ms);
        const char c = 'x';
        EXPECT_EQ(plat::Send(stPair.as[1], &c, 1), 1);
    });
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(plat::WaitSocket(stPair.as[0], false, 5000, &stWake), 1);
    EXPECT_LT(MsSince(t0), 1000);
    sender.join();

    // Room to write comes back only once the peer reads what filled it.
    std::string strChunk(4096, 'y');
    int64_t nSent = 0;
    while (plat::Send(stPair.as[0], strChunk.data(), static_cast<int>(strChunk.size())) > 0)
        nSent += static_cast<int64_t>(strChunk.size());
    ASSERT_GT(nSent, 0);
    EXPECT_EQ(plat::WaitSocket(stPair.as[0], true, 50, &stWake), 0) << "full";
    std::thread reader([&] {
        std::this_thread::sleep_for(50ms);
        char aBuf[4096];
        for (int i = 0; i < 400; ++i) {
            if (plat::Recv(stPair.as[1], aBuf, sizeof aBuf) <= 0) {
                if (plat::WaitSocket(stPair.as[1], false, 200) != 1) break;
            }
        }
    });
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(plat::WaitSocket(stPair.as[0], true, 5000, &stWake), 1);
    EXPECT_LT(MsSince(t0), 2000);
    reader.join();
}

TEST(SocketWait, AWakeSignalEndsTheWaitAndStaysRaised) {
    SocketPair stPair;
    plat::WakeSignal stWake;
    ASSERT_TRUE(stWake.IsOpen());
    EXPECT_EQ(plat::WaitSocket(stPair.as[0], false, 50, &stWake), 0) << "not raised yet";

    const auto t0 = std::chrono::steady_clock::now();
    std::thread raiser([&] {
        std::this_thread::sleep_for(50ms);
        stWake.Raise();
    });
    EXPECT_EQ(plat::WaitSocket(stPair.as[0], false, 5000, &stWake), plat::kWaitWoken);
    EXPECT_LT(MsSince(t0), 1000);
    raiser.join();

    stWake.Raise();  // raising again changes nothing
    EXPECT_EQ(plat::WaitSocket(stPair.as[0], false, 5000, &stWake), plat::kWaitWoken);
    // A socket that is ready comes first, and a wait without the signal ignores it.
    const char c = 'x';
    ASSERT_EQ(plat::Send(stPair.as[1], &c, 1), 1);
    EXPECT_EQ(plat::WaitSocket(stPair.as[0], false, 5000, &stWake), 1);
    char cIn = 0;
    ASSERT_EQ(plat::Recv(stPair.as[0], &cIn, 1), 1);
    EXPECT_EQ(plat::WaitSocket(stPair.as[0], false, 50), 0);
    EXPECT_EQ(plat::WaitSocket(stPair.as[0], true, 5000, &stWake), 1) << "writable comes first too";
    WaitWithAWakeSeesTheSocketBecomeReady();
}

// A raise that the waiter finds no reason for (the session goes on when its
// status is not offline) is cleared, and the wait after it runs its course.
TEST(SocketWait, AClearedWakeLetsTheNextWaitRunToItsTimeOut) {
    SocketPair stPair;
    plat::WakeSignal stWake;
    ASSERT_TRUE(stWake.IsOpen());
    stWake.Raise();
    stWake.Raise();
    EXPECT_EQ(plat::WaitSocket(stPair.as[0], false, 5000, &stWake), plat::kWaitWoken);
    stWake.Clear();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(plat::WaitSocket(stPair.as[0], false, 200, &stWake), 0);
    const int64_t nMs = MsSince(t0);
    EXPECT_GE(nMs, 190);
    EXPECT_LT(nMs, 1000);

    stWake.Clear();  // nothing to take back: no harm
    EXPECT_EQ(plat::WaitSocket(stPair.as[0], false, 50, &stWake), 0);
    stWake.Raise();  // a raise after a clear is seen again
    EXPECT_EQ(plat::WaitSocket(stPair.as[0], false, 5000, &stWake), plat::kWaitWoken);
}

// Nothing outside the process can reach a client's wake signal: it is no socket. The
// Windows one used to be a UDP socket bound to the loopback.
TEST(SocketWait, AWakeSignalOpensNoSocket) {
    // Other processes may open and close loopback endpoints meanwhile: a round
    // counts only when the count is back where it began once the signals are gone.
    for (int nRound = 0; nRound < 5; ++nRound) {
        const int nBefore = zqtest::LoopbackUdpEndpointCount();
        const plat::Socket s = zqtest::OpenLoopbackUdpSocket();  // the count does see one
        ASSERT_NE(s, plat::kInvalidSocket);
        const int nWithSocket = zqtest::LoopbackUdpEndpointCount();
        plat::CloseSocket(s);
        int nWithWakes = 0;
        {
            // Clients, each with its wake signal.
            CZQClient aClients[4];
            for (const CZQClient& c : aClients) ASSERT_TRUE(c.m_stWake.IsOpen());
            nWithWakes = zqtest::LoopbackUdpEndpointCount();
        }
        if (zqtest::LoopbackUdpEndpointCount() != nBefore) continue;
        EXPECT_EQ(nWithSocket, nBefore + 1);
        EXPECT_EQ(nWithWakes, nBefore);
        return;
    }
    FAIL() << "the loopback UDP endpoints never stood still";
}

}  // namespace
