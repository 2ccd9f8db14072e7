// Waiting on a socket: the time-out bounds the whole wait, and a wake signal
// ends it early.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Platform.h"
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
}

}  // namespace
