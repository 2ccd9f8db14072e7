// A host that gives the test proxy a burst and leaves at once: it reads the
// proxy's PORT= and CAFILE= lines from standard input (the proxy's output piped
// into it), connects, writes N stock orders, closes the client right after the
// last one, and copies the rest of the proxy's output to its own, up to the
// proxy's "proxy done" line. Every order that returned 0 reaches the proxy, so
// the proxy must report each of them as received.
//   zq_test_proxy --clients 1 | zq_burst_host N
// Exit status 0 once the proxy is done; 1 when something before that failed.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "ZQProxyLib.h"
#include "tests/support/TestSystem.h"

namespace {

std::mutex g_mtx;
std::condition_variable g_cv;
bool g_bDisconnected = false;
bool g_bProxyDone = false;

void ZQ_CALL OnDisconnect(const char*) {
    std::lock_guard<std::mutex> lock(g_mtx);
    g_bDisconnected = true;
    g_cv.notify_all();
}

// One line of standard input without its line end; false at its end.
bool ReadLine(std::string& strLine) {
    strLine.clear();
    char aBuf[512];
    while (std::fgets(aBuf, sizeof aBuf, stdin) != nullptr) {
        strLine += aBuf;
        if (!strLine.empty() && strLine.back() == '\n') break;
    }
    if (strLine.empty()) return false;
    while (!strLine.empty() && (strLine.back() == '\n' || strLine.back() == '\r')) strLine.pop_back();
    return true;
}

// The proxy's output from here on, line by line. Not read to the end of the
// stream: under Wine another process may hold the pipe open long after the
// proxy has ended.
void CopyProxyOutput() {
    std::string strLine;
    while (ReadLine(strLine)) {
        std::printf("proxy: %s\n", strLine.c_str());
        if (strLine == "proxy done") break;
    }
    std::fflush(stdout);
    std::lock_guard<std::mutex> lock(g_mtx);
    g_bProxyDone = true;
    g_cv.notify_all();
}

}  // namespace

int main(int argc, char** argv) {
    const int nOrders = argc > 1 ? std::atoi(argv[1]) : 0;
    if (nOrders <= 0) {
        std::fprintf(stderr, "usage: zq_test_proxy --clients 1 | zq_burst_host N\n");
        return 2;
    }
    std::string strPort, strCaFile, strLine;
    while ((strPort.empty() || strCaFile.empty()) && ReadLine(strLine)) {
        if (strLine.rfind("PORT=", 0) == 0) strPort = strLine.substr(5);
        if (strLine.rfind("CAFILE=", 0) == 0) strCaFile = strLine.substr(7);
    }
    if (strPort.empty() || strCaFile.empty()) {
        std::fprintf(stderr, "zq_burst_host: the proxy named no port or CA file\n");
        return 1;
    }
    zqtest::SetEnvironment("SSL_CERT_FILE", strCaFile);
    std::thread copier(CopyProxyOutput);

    InitialGlobal();
    EventHandlerTable stTable{};
    stTable.ssl_disconnect_event_handler = OnDisconnect;
    CZQClient* pClient = nullptr;
    int nWritten = 0;
    int nClosed = 0;
    bool bConnected = CreateClientInstance(&stTable, &pClient, "burst") == 0 &&
                      ProxyConnect(pClient, "127.0.0.1", strPort.c_str()) == 0;
    if (bConnected) {
        // The proxy answers orders whether or not the client has logged in.
        StockOrderRecord stOrder{};
        stOrder.pClient = pClient;
        const char* const apszTexts[][2] = {
            {"1", "BURST-1"}, {"2", "BURST-2"}, {"3", "BURST-3"}, {"4", "BURST-4"},
            {"5", "2330"},    {"6", "BURST-6"}, {"7", "000100"},  {"8", "B"},
            {"9", "0"},       {"10", "R"},      {"11", "0"},      {"12", "20261230"},
            {"13", "100.5"},  {"14", "1"},      {"17", "01"},
        };
        for (const auto& t : apszTexts) stOrder.apszText[std::atoi(t[0]) - 1] = t[1];
        for (int i = 0; i < nOrders; ++i)
            if (SendStockOrder(&stOrder) == 0) ++nWritten;
        nClosed = CloseByInstance(pClient);
    }
    {
        std::unique_lock<std::mutex> lock(g_mtx);
        if (bConnected) g_cv.wait_for(lock, std::chrono::seconds(15), [] { return g_bDisconnected; });
        std::printf("orders written: %d of %d, CloseByInstance: %d, disconnected: %d\n",
                    nWritten, nOrders, nClosed, g_bDisconnected ? 1 : 0);
        std::fflush(stdout);
        // The proxy ends within a second of the client's end.
        if (!g_cv.wait_for(lock, std::chrono::seconds(30), [] { return g_bProxyDone; })) {
            std::fprintf(stderr, "zq_burst_host: the proxy did not finish\n");
            std::fflush(stderr);
            std::_Exit(1);  // the copier still waits for input
        }
    }
    copier.join();
    return bConnected ? 0 : 1;
}
