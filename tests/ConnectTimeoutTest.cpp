// A connect that gets no answer (the listener's accept queue is full, so its
// SYNs are dropped) ends at the platform's bound with a time-out, in every
// caller's terms, however often signals arrive.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "Windows/NetworkProbe.h"
#include "ZQProxyLib.h"
#include "platform/Platform.h"
#include "protocol/Cp950Texts.h"
#include "session/ZQClient.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestSockets.h"
#include "tests/support/TestSystem.h"

namespace {

using namespace std::chrono_literals;
using zqtest::CallbackLog;
using zqtest::LoopbackPort;

constexpr int kBoundMs = 300;

std::vector<std::string> g_vReports;
void ZQ_CALL OnReport(const char* pszReport) { g_vReports.push_back(pszReport); }

int64_t MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
        .count();
}

class UnansweredConnect : public ::testing::Test {
protected:
    void SetUp() override {
        if (!plat::kConnectTimeoutIsTheLibrarys)
            GTEST_SKIP() << "the system's own connect time-out holds here";
        plat::SetConnectTimeoutMs(kBoundMs);
        m_pPort = std::make_unique<LoopbackPort>(LoopbackPort::Mode::Unanswering);
    }
    void TearDown() override { plat::SetConnectTimeoutMs(0); }

    std::unique_ptr<LoopbackPort> m_pPort;
};

TEST_F(UnansweredConnect, FailsWithATimeOutAtTheBoundWhateverTheSignals) {
    enum class Signals { None, Interrupting, Restarting };
    for (const Signals eSignals : {Signals::None, Signals::Interrupting, Signals::Restarting}) {
        const plat::Socket s = plat::OpenStreamSocket();
        ASSERT_NE(s, plat::kInvalidSocket);
        int rc = 0;
        int nError = 0;
        int64_t nMs = 0;
        const auto Connect = [&] {
            const auto t0 = std::chrono::steady_clock::now();
            rc = plat::Connect(s, plat::InetAddr("127.0.0.1"), m_pPort->Port());
            nError = plat::WSAGetLastError();
            nMs = MsSince(t0);
        };
        if (eSignals == Signals::None)
            Connect();
        else
            ASSERT_TRUE(zqtest::RunWhileSignalled(20ms, 3s, Connect, eSignals == Signals::Restarting));
        const int nCase = static_cast<int>(eSignals);
        EXPECT_EQ(rc, -1) << nCase;
        EXPECT_EQ(nError, plat::kWsaETimedOut) << nCase;
        EXPECT_GE(nMs, kBoundMs - 10) << nCase;
        EXPECT_LT(nMs, kBoundMs + 700) << nCase;
        EXPECT_TRUE(zqtest::IsBlocking(s)) << nCase;
        plat::CloseSocket(s);
    }
}

// What a host sees of it: the connect of ProxyConnect, DetectNetwork's probe,
// and the single probe the offline probe runs.
TEST_F(UnansweredConnect, EveryConnectOfTheLibraryReportsATimeOut) {
    plat::SetNameLookup(zqtest::LoopbackLookup);
    InitialGlobal();
    CallbackLog::Get().Clear();
    const std::string strPort = m_pPort->PortText();
    {
        EventHandlerTable stTable = zqtest::RecordingTable();
        CZQClient* p = nullptr;
        ASSERT_EQ(CreateClientInstance(&stTable, &p, "unanswered"), 0);
        testing::internal::CaptureStdout();
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(ProxyConnect(p, "127.0.0.1", strPort.c_str()), 2);
        EXPECT_LT(MsSince(t0), kBoundMs + 700);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string(kConnectFailedText) + "10060, WSAETIMEDOUT\n");
        const auto v = CallbackLog::Get().Of("record_event_handler");
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].vArgs, (std::vector<std::string>{
                                  "2", "LibVer=1.0.7, GetLastError(ProxyConnect)=10060, WSAETIMEDOUT"}));
        CloseByInstance(p);
        delete p;
    }
    const std::string strOutcome = "127.0.0.1:" + strPort + ", Socket connect error: -1, 10060, Unknown error;";
    {
        g_vReports.clear();
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(DetectNetwork(OnReport, ("127.0.0.1:" + strPort).c_str()), 0);
        EXPECT_LT(MsSince(t0), kBoundMs + 700);
        EXPECT_EQ(g_vReports, std::vector<std::string>{"LibVer=1.0.7, " + strOutcome});
    }
    {
        plat::Socket s = plat::kInvalidSocket;
        EXPECT_EQ(ProbeServer("127.0.0.1", strPort, s), strOutcome);
        ASSERT_NE(s, plat::kInvalidSocket);
        EXPECT_TRUE(zqtest::IsBlocking(s));
        plat::CloseSocket(s);
    }
    plat::SetNameLookup(nullptr);
}

}  // namespace
