// Throughput over a real TLS link on loopback: request frames written by host
// threads, and order replies delivered to the host's callback.
//
//   zq_loopback_bench [frames per thread] [threads] [replies]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ZQProxyLib.h"
#include "session/ZQClient.h"
#include "tests/support/TlsTestPeer.h"

namespace {

// Atomic because the callback adds to it while main polls it for the end of the reply run.
std::atomic<int> g_nReplies{0};

void ZQ_CALL OnReply(const char*, const char*, const char*, const char*, const char*,
                     const char*) {
    ++g_nReplies;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int nFramesEach = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int nThreads = argc > 2 ? std::atoi(argv[2]) : 4;
    const int nReplies = argc > 3 ? std::atoi(argv[3]) : 20000;

    // Trust has to be set before the first connect: the process keeps the store of the first read
    // that finds a certificate, and later connects reuse it.
    zqtest::TestPki::Get().TrustTestCa();
    InitialGlobal();
    zqtest::TlsTestPeer peer;
    EventHandlerTable stTable{};
    stTable.oversea_stock_reply_event_handler = OnReply;
    CZQClient* pClient = nullptr;
    if (CreateClientInstance(&stTable, &pClient, "bench") != 0 ||
        ProxyConnect(pClient, "127.0.0.1", peer.PortText().c_str()) != 0) {
        std::fprintf(stderr, "cannot connect to the test peer\n");
        return 1;
    }

    // One ready-made frame serves all the threads, so the send figure leaves out checking and
    // laying out a request.
    std::vector<unsigned char> vFrame(3668, 's');
    vFrame[0] = 0x1B;
    vFrame[1] = 0x01;
    const auto tSendStart = std::chrono::steady_clock::now();
    std::vector<std::thread> vThreads;
    std::atomic<int> nFailed{0};
    for (int t = 0; t < nThreads; ++t)
        vThreads.emplace_back([&] {
            for (int i = 0; i < nFramesEach; ++i)
                if (!pClient->SSLSendAll(vFrame.data(), static_cast<int32_t>(vFrame.size())))
                    ++nFailed;
        });
    for (auto& t : vThreads) t.join();
    const size_t nFrames = static_cast<size_t>(nFramesEach) * nThreads;
    // The clock stops after the peer has been waited for, not when the last send returns. With the
    // defaults 4 threads send 5000 frames each, so the wait is for 20001.
    peer.WaitForFrames(nFrames + 1, std::chrono::seconds(60));
    const double dSend = Seconds(std::chrono::steady_clock::now() - tSendStart);

    const std::string strBody(912, 'r');
    const auto tReplyStart = std::chrono::steady_clock::now();
    // Replies are sent from a thread of their own so that main can watch the count and stop the
    // clock.
    std::thread replies([&] {
        for (int i = 0; i < nReplies; ++i) peer.SendFrame(0x12, strBody);
    });
    // The 60 s limit ends the loop even if replies are missing. Polling each millisecond adds
    // about that much to the time.
    while (g_nReplies.load() < nReplies &&
           std::chrono::steady_clock::now() - tReplyStart < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    replies.join();
    const double dReplies = Seconds(std::chrono::steady_clock::now() - tReplyStart);

    std::printf("requests: %zu frames of %zu bytes from %d threads in %.3f s: %.0f frames/s, "
                "%.1f MB/s; %d failed\n",
                nFrames, vFrame.size(), nThreads, dSend, nFrames / dSend,
                nFrames * vFrame.size() / dSend / 1e6, nFailed.load());
    std::printf("replies: %d of %d delivered in %.3f s: %.0f replies/s\n", g_nReplies.load(),
                nReplies, dReplies, g_nReplies.load() / dReplies);
    CloseByInstance(pClient);
    delete pClient;  // waits for the client's threads
    // A failed send or a reply count other than the one asked for gives exit code 1, so a script
    // can tell a bad run from a slow one.
    return nFailed.load() == 0 && g_nReplies.load() == nReplies ? 0 : 1;
}
