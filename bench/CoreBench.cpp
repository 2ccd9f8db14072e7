// Costs on the host's hot paths that do not touch the network.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Windows/ServerAddress.h"
#include "ZQProxyLib.h"
#include "protocol/LoginRequests.h"
#include "protocol/RequestEngine.h"
#include "session/ZQClient.h"

namespace {

void ZQ_CALL IgnoreRecord(const char*, const char*, const char*) {}

// A record that the switch keeps back (argument 0) must cost next to nothing:
// its text is never built. Argument 1: the switch is on and the text is built.
void BM_Record(benchmark::State& state) {
    CZQClient stClient;
    stClient.m_strLoginID = "BENCH";
    stClient.m_stEventHandler.record_event_handler = IgnoreRecord;
    stClient.m_bIsSwitchOn = state.range(0) != 0;
    const std::string strFrame(3000, 'x');
    for (auto _ : state) {
        stClient.RecordEvent("1", false, [&](std::string& s) {
            s += "SSLSendAll[" + stClient.m_strLoginID + "], SendBuf[" + strFrame + "]";
        });
    }
}
BENCHMARK(BM_Record)->Arg(0)->Arg(1);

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

// GetIP on the texts that once made the matcher backtrack: every address shape
// stays alive over the digits and fails only at the end. The time per call
// should grow in proportion to the length (reported as the complexity).
void BM_GetIPLongText(benchmark::State& state) {
    const std::string strText = std::string(static_cast<size_t>(state.range(0)) - 1, '7') + "x";
    for (auto _ : state) {
        std::string strError;
        benchmark::DoNotOptimize(GetIP(strText, strError));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetIPLongText)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
