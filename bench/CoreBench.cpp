// Costs on the host's hot paths that do not touch the network.
#include <benchmark/benchmark.h>

#include <cstring>

#include "ZQProxyLib.h"
#include "protocol/LoginRequests.h"
#include "protocol/RequestEngine.h"
#include "session/ZQClient.h"

namespace {

void ZQ_CALL IgnoreRecord(const char*, const char*, const char*) {}

// A record that the switch keeps back must cost next to nothing: its text is
// never built.
void BM_RecordSwitchedOff(benchmark::State& state) {
    CZQClient stClient;
    stClient.m_strLoginID = "BENCH";
    stClient.m_stEventHandler.record_event_handler = IgnoreRecord;
    const std::string strFrame(3000, 'x');
    for (auto _ : state) {
        stClient.RecordEvent("1", false, [&](std::string& s) {
            s += "SSLSendAll[" + stClient.m_strLoginID + "], SendBuf[" + strFrame + "]";
        });
    }
}
BENCHMARK(BM_RecordSwitchedOff);

void BM_RecordSwitchedOn(benchmark::State& state) {
    CZQClient stClient;
    stClient.m_strLoginID = "BENCH";
    stClient.m_stEventHandler.record_event_handler = IgnoreRecord;
    stClient.m_bIsSwitchOn = true;
    const std::string strFrame(3000, 'x');
    for (auto _ : state) {
        stClient.RecordEvent("1", false, [&](std::string& s) {
            s += "SSLSendAll[" + stClient.m_strLoginID + "], SendBuf[" + strFrame + "]";
        });
    }
}
BENCHMARK(BM_RecordSwitchedOn);

// Checking and laying out the largest login request.
void BM_PasswordLoginCheckAndLayout(benchmark::State& state) {
    const std::string strLong(2750, 's');
    const char* const apszText[12] = {"ABCDEFGHIJ", "Y",   "password", "X",    "01", "1",
                                      "app",        "1.0", strLong.c_str(), "cert", "x", "TW"};
    unsigned char abFrame[kFrameBufferSize];
    for (auto _ : state) {
        benchmark::DoNotOptimize(CheckRequest(kInitializeWithPass, apszText));
        LayOutRequest(kInitializeWithPass, apszText, nullptr, abFrame);
        benchmark::DoNotOptimize(abFrame);
    }
}
BENCHMARK(BM_PasswordLoginCheckAndLayout);

}  // namespace

BENCHMARK_MAIN();
