// A connect that gets no answer, at the shipped bound: as long as Windows' own
// connect waits, and no longer.
#include <gtest/gtest.h>

#include <chrono>

#include "ZQProxyLib.h"
#include "platform/Platform.h"
#include "session/ZQClient.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/LoopbackPort.h"

namespace {

using namespace std::chrono_literals;

TEST(SlowConnect, ProxyConnectToAnUnansweringServerFailsAfterAbout21Seconds) {
    if (!plat::kConnectTimeoutIsTheLibrarys) GTEST_SKIP() << "the system's own connect time-out holds here";
    zqtest::LoopbackPort port(zqtest::LoopbackPort::Mode::Unanswering);
    InitialGlobal();
    zqtest::CallbackLog::Get().Clear();
    EventHandlerTable stTable = zqtest::RecordingTable();
    CZQClient* p = nullptr;
    ASSERT_EQ(CreateClientInstance(&stTable, &p, "unanswered"), 0);
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(ProxyConnect(p, "127.0.0.1", port.PortText().c_str()), 2);
    const auto elapsed = std::chrono::steady_clock::now() - tStart;
    EXPECT_GE(elapsed, 20990ms);
    EXPECT_LT(elapsed, 22500ms);
    EXPECT_FALSE(zqtest::CallbackLog::Get().RecordsContaining("ProxyConnect)=10060, WSAETIMEDOUT").empty());
    CloseByInstance(p);
    delete p;
}

}  // namespace
