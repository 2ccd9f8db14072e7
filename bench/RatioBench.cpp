// The library against raw OpenSSL on identical loopback TLS 1.2 connections, in
// one run: each measure alternates the two sides over several repetitions and
// prints the median ratio with its spread (lowest and highest repetition).
// The library is driven only through its exported functions; the peer is a
// child process that reads and discards, answers logins and heartbeats, and
// sends timed replies on request.
//
//   zq_ratio_bench [--quick] [--reps N] [--clients N] [--idle SECONDS]
//                  [--only layout|orders|replies|clients]
//
// The rows for many clients run in fresh processes of this program (the trust
// store is loaded once per process), one per side and trust store.
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ZQProxyLib.h"
#include "protocol/FrameTypes.h"
#include "protocol/RequestEngine.h"
#include "orders/StockOrders.h"
#include "platform/Platform.h"
#include "tests/support/BenchProcess.h"
#include "tests/support/TestPki.h"
#include "tests/support/TestSockets.h"

namespace {

using Clock = std::chrono::steady_clock;

// The peer stamps replies in its own process: the steady clock is the system's
// monotonic one, the same in both.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}
// Processor time of the whole process, the library's own threads included. The peer is a separate
// process, so its work is not in here.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
// Takes a copy, since sorting the caller's vector would break the pairing of repetitions by index
// that Print relies on. An even count gives the mean of the middle two: {4, 1, 3, 2} gives 2.5. An
// empty vector gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}
// Picks one of the measured values and does not interpolate: for 2000 values and dP 0.5 it is
// index 1000 after sorting. The min keeps a dP of 1 inside the vector.
double Percentile(std::vector<double> v, double dP) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    return v[std::min(v.size() - 1, static_cast<size_t>(dP * static_cast<double>(v.size())))];
}

// ---- frames ------------------------------------------------------------------

constexpr int kStockFrame = 3668;
// Length of the whole frame, its two leading bytes included. The peer writes and the raw client
// reads exactly this much per reply, so a different size on one side would shift all later reads.
constexpr int kReplyFrame = 914;
// A stock order whose text #1 starts so asks the peer for timed replies:
// "REPLY:<count>:<interval in microseconds>".
constexpr char kReplyAsk[] = "REPLY:";

// ---- the peer (child process) ------------------------------------------------------

bool ReadAll(SSL* p, unsigned char* pBuf, int n) {
    // SSL_read may hand over less than was asked for, so it is repeated until n bytes are there. A
    // result of 0 or less ends it, a mere request to retry included, so the socket must be
    // blocking. With n of 0 nothing is read and the result is true.
    for (int nGot = 0; nGot < n;) {
        const int r = SSL_read(p, pBuf + nGot, n - nGot);
        if (r <= 0) return false;
        nGot += r;
    }
    return true;
}
// Used by the peer and by the raw client. Like ReadAll it takes a request to retry as failure and
// therefore needs a blocking socket.
bool WriteAll(SSL* p, const unsigned char* pBuf, int n) {
    for (int nDone = 0; nDone < n;) {
        const int r = SSL_write(p, pBuf + nDone, n - nDone);
        if (r <= 0) return false;
        nDone += r;
    }
    return true;
}

// Runs on a detached thread per connection and owns the socket and the SSL object made for it. It
// serves until a read fails, a frame does not begin with kEsc, or SentBodyLength gives a negative
// length for the type.
void ServeClient(SSL_CTX* pCtx, plat::Socket nFd) {
    SSL* p = SSL_new(pCtx);
    SSL_set_fd(p, nFd);
    if (SSL_accept(p) == 1) {
        unsigned char abFrame[kFrameBufferSize];
        // The two leading bytes come first because the second one, the type, decides how many body
        // bytes follow.
        while (ReadAll(p, abFrame, 2)) {
            const int nBody = SentBodyLength(abFrame[1]);
            if (abFrame[0] != kEsc || nBody < 0 || !ReadAll(p, abFrame + 2, nBody)) break;
            if (abFrame[1] == 0x30) {
                // The literal is split because a hex escape takes in all hex digits that follow:
                // written in one piece, the '1' would become part of the escape. The result is 6
                // bytes, kEsc and "1HTBR".
                WriteAll(p, reinterpret_cast<const unsigned char*>("\x1B" "1HTBR"), 6);
            } else if (abFrame[1] == 0x20) {
                // The initializer leaves the rest of the answer zero, which also ends the text
                // "TOKEN". The 2 in the offset below skips the leading bytes, so 516 counts from
                // the start of the body.
                unsigned char abResult[874] = {kEsc, 0x21, '0', '0', '0'};
                std::memcpy(abResult + 2 + 516, "TOKEN", 5);
                WriteAll(p, abResult, sizeof abResult);
            } else if (abFrame[1] == 0x01 && std::memcmp(abFrame + 2, kReplyAsk, 6) == 0) {
                // Parsing starts at 8: two leading bytes and the six characters of "REPLY:". The
                // text "REPLY:2000:200" gives 2000 replies with a pause of 200 microseconds before
                // each. Numbers that cannot be read stay 0 and no reply is sent.
                int nCount = 0, nIntervalUs = 0;
                std::sscanf(reinterpret_cast<char*>(abFrame + 8), "%d:%d", &nCount, &nIntervalUs);
                unsigned char abReply[kReplyFrame] = {kEsc, 0x02, '0', '0', '0', '0'};
                for (int i = 0; i < nCount; ++i) {
                    std::this_thread::sleep_for(std::chrono::microseconds(nIntervalUs));
                    // The stamp is taken after the pause and just before the write, so the pause
                    // does not count as latency. It stands as decimal text at offset 6, behind the
                    // type and four '0' characters, where the raw client looks for it.
                    std::snprintf(reinterpret_cast<char*>(abReply + 6), 32, "%lld",
                                  static_cast<long long>(NowNs()));
                    if (!WriteAll(p, abReply, sizeof abReply)) break;
                }
            }
        }
    }
    // SSL_set_fd does not hand the socket over to the SSL object, so it is closed separately,
    // after SSL_free.
    SSL_free(p);
    plat::CloseSocket(nFd);
}

// Accepts for as long as the process lives and never returns; main ends it with KillChild. The
// context is shared by all connection threads and never freed.
[[noreturn]] void RunPeer(int nListen) {
    const zqtest::TestPki& pki = zqtest::TestPki::Get();
    SSL_CTX* pCtx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(pCtx, pki.CertFile(zqtest::TestCert::Server).c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(pCtx, pki.KeyFile().c_str(), SSL_FILETYPE_PEM);
    for (;;) {
        zqtest::PollEntry stListen{nListen, zqtest::kPollIn, 0};
        // Waits without a time limit. An error or an accept that yields no socket just leads to
        // the next wait.
        if (zqtest::PollSockets(&stListen, 1, -1) <= 0) continue;
        const plat::Socket nFd = zqtest::AcceptWaiting(nListen);
        if (nFd == plat::kInvalidSocket) continue;
        // ReadAll and WriteAll count a request to retry as failure, so the accepted socket has to
        // be in blocking mode.
        plat::SetNonBlocking(nFd, false);
        plat::SetNoDelay(nFd);  // as the library's own socket: no delay behind small writes
        std::thread(ServeClient, pCtx, nFd).detach();
    }
}

// ---- raw OpenSSL client -------------------------------------------------------------

SSL_CTX* RawContext() {
    // Built once, on first use, and shared by the raw links, so they share one set of trusted
    // certificates as the library's clients do. The trust settings in the environment must be in
    // place before the first RawLink is made.
    static SSL_CTX* pCtx = [] {
        SSL_CTX* p = SSL_CTX_new(TLS_client_method());
        // Both limits are set to the same version, so that the raw side is measured on TLS 1.2 and
        // cannot negotiate a newer one.
        SSL_CTX_set_min_proto_version(p, TLS1_2_VERSION);
        SSL_CTX_set_max_proto_version(p, TLS1_2_VERSION);
        SSL_CTX_set_default_verify_paths(p);
        SSL_CTX_set_verify(p, SSL_VERIFY_PEER, nullptr);
        return p;
    }();
    return pCtx;
}

// A connected blocking TLS link. The constructor reports failure through pSsl, which is then null.
// The object owns both handles and must not be copied, or they would be released twice; callers
// keep it in place or behind a unique_ptr.
struct RawLink {
    plat::Socket nFd = plat::kInvalidSocket;
    SSL* pSsl = nullptr;
    explicit RawLink(int nPort) {
        nFd = zqtest::ConnectLoopback(static_cast<uint16_t>(nPort));
        if (nFd == plat::kInvalidSocket) return;
        plat::SetNoDelay(nFd);
        pSsl = SSL_new(RawContext());
        SSL_set_fd(pSsl, nFd);
        // After a failed handshake only the SSL object is released here; the socket is left to the
        // destructor.
        if (SSL_connect(pSsl) != 1) {
            SSL_free(pSsl);
            pSsl = nullptr;
        }
    }
    // Works for a link at any stage of setup: SSL_free accepts null, and the socket is closed only
    // if there is one.
    ~RawLink() {
        SSL_free(pSsl);
        if (nFd != plat::kInvalidSocket) plat::CloseSocket(nFd);
    }
};

// ---- library client ------------------------------------------------------------

struct Counters {
    // Guards vLatencyUs alone; the two counts are atomic and are polled without the lock.
    std::mutex mtx;
    std::vector<double> vLatencyUs;
    std::atomic<int> nReplies{0};
    std::atomic<int> nLogins{0};
};
// Shared by all clients of this process, so a count does not tell whose login or reply it was.
// Logins are therefore made one at a time, and only one client at a time asks for timed replies.
Counters g_stCounters;

void ZQ_CALL OnLogin(const char*, int32_t* pnResult, const char*) {
    if (*pnResult == 0) ++g_stCounters.nLogins;
}
void ZQ_CALL OnStockReply(const char*, const char*, const char* pszMessage, const char*,
                          const char*, const char*, const char*, const char*) {
    // The message text is the peer's stamp in nanoseconds. A stamp of 1000000 read at 1035000
    // gives 35.0 microseconds. The time is taken before the lock, so waiting for the lock is not
    // counted.
    const double dUs = static_cast<double>(NowNs() - std::atoll(pszMessage)) / 1000.0;
    {
        std::lock_guard<std::mutex> lock(g_stCounters.mtx);
        g_stCounters.vLatencyUs.push_back(dUs);
    }
    // Counted only after the latency is stored: once Latency sees the full count, the vector holds
    // a value for each of those replies.
    ++g_stCounters.nReplies;
}
// Does nothing, so the rows with records on show the library's cost of making and handing over a
// record, not a host's cost of keeping it.
void ZQ_CALL OnRecord(const char*, const char*, const char*) {}

// Texts of a valid stock order, as a front end fills them.
struct StockOrder {
    // apszText[0] points into this string. Whoever assigns strFirst must set the pointer again, as
    // Latency does, and a copied StockOrder would still point at the text of the one it was copied
    // from.
    std::string strFirst = "ACCOUNT-0001";
    const char* apszText[27] = {};
    StockOrder() {
        const char* const kTexts[27] = {
            nullptr, "BROKER-9A", "9A95", "1234567", "2330", "B", "00",  "R",  "0", "1",
            "0",     "00000612", "1000", "0",       nullptr, nullptr, "TW", "",  "", "",
            "",      "",         "",    "",        nullptr, nullptr, nullptr};
        std::copy(std::begin(kTexts), std::end(kTexts), apszText);
        apszText[0] = strFirst.c_str();
    }
    // Copies the pointers, not the texts, so the StockOrder must outlive the use of the record.
    StockOrderRecord Record(CZQClient* p) const {
        StockOrderRecord st{};
        st.pClient = p;
        std::copy(std::begin(apszText), std::end(apszText), st.apszText);
        return st;
    }
};

// Creates, connects and logs in one client, and returns null if a step fails. The record switch is
// set before the login, so it already applies to that request.
CZQClient* NewLoggedInClient(int nPort, int nIndex, bool bRecords) {
    EventHandlerTable stTable{};
    stTable.login_result_event_handler = OnLogin;
    stTable.stock_reply_event_handler = OnStockReply;
    stTable.record_event_handler = OnRecord;
    CZQClient* p = nullptr;
    const std::string strID = "B" + std::to_string(nIndex);
    if (CreateClientInstance(&stTable, &p, strID.c_str()) != 0) return nullptr;
    if (ProxyConnect(p, "127.0.0.1", std::to_string(nPort).c_str()) != 0) return nullptr;
    SetRecordSwitch(p, bRecords ? "1" : "0");
    const std::string strLong(100, 'p');
    LoginWithPassRecord stLogin{};
    stLogin.pClient = p;
    const char* const kTexts[12] = {strID.c_str(), "Y", "password", nullptr, "01", "1",
                                    "bench", "1.0", strLong.c_str(), "cert", nullptr, "TW"};
    std::copy(std::begin(kTexts), std::end(kTexts), stLogin.apszText);
    // Read before the request goes out; an answer that arrived before the count was read would
    // otherwise go unnoticed.
    const int nBefore = g_stCounters.nLogins.load();
    if (InitializeWithPass(&stLogin) != 0) return nullptr;
    // Waits at least 5 s for an answer that does not come, in steps of 1 ms. The shared login
    // count or the client's state ends the wait, but only state 2 counts as success below.
    for (int i = 0; i < 5000 && g_stCounters.nLogins.load() == nBefore && IsConnect(p) != 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return IsConnect(p) == 2 ? p : nullptr;
}

// ---- reporting -------------------------------------------------------------------

struct Row {
    Row(std::string strN, std::string strU) : strName(std::move(strN)), strUnit(std::move(strU)) {}
    std::string strName;
    std::string strUnit;
    // Entries with the same index come from the same repetition; a measure must add to both
    // vectors once per repetition.
    std::vector<double> vLib, vRaw;
    bool bDifference = false;  // lib minus raw instead of lib over raw
    std::string strGoal;
};

void Print(const Row& r) {
    // Each repetition is compared with its own partner and the median is taken of the results, not
    // the other way round. For lib {10, 20, 30} and raw {20, 10, 15} the ratios are 0.5, 2 and 2,
    // so 2.00x is printed, while the medians alone would give 1.33.
    std::vector<double> vCmp;
    for (size_t i = 0; i < r.vLib.size() && i < r.vRaw.size(); ++i)
        vCmp.push_back(r.bDifference ? r.vLib[i] - r.vRaw[i] : r.vLib[i] / r.vRaw[i]);
    // For an empty vector both iterators are the end and must not be read, hence the checks in the
    // call below.
    const auto [itMin, itMax] = std::minmax_element(vCmp.begin(), vCmp.end());
    std::printf("%-44s lib %10.2f  raw %10.2f %-9s %s %6.2f%s [%.2f .. %.2f]   goal: %s\n",
                r.strName.c_str(), Median(r.vLib), Median(r.vRaw), r.strUnit.c_str(),
                r.bDifference ? "diff" : "ratio", Median(vCmp), r.bDifference ? "" : "x",
                vCmp.empty() ? 0 : *itMin, vCmp.empty() ? 0 : *itMax, r.strGoal.c_str());
    std::fflush(stdout);
}

// Runs lib and raw nReps times each, alternating which goes first.
void Alternate(int nReps, Row& r, const std::function<double()>& lib,
               const std::function<double()>& raw) {
    // Changing the order keeps a steady drift of the machine, such as warming up, from favouring
    // one side. An odd count leaves lib first once more than raw: 4 of 7.
    for (int i = 0; i < nReps; ++i) {
        if (i % 2 == 0) {
            r.vLib.push_back(lib());
            r.vRaw.push_back(raw());
        } else {
            r.vRaw.push_back(raw());
            r.vLib.push_back(lib());
        }
    }
    Print(r);
}

// ---- measures -----------------------------------------------------------------------

void CheckAndLayout(int nReps) {
    const StockOrder stOrder;
    const std::string strSource(kStockFrame, 'x');
    unsigned char abFrame[kFrameBufferSize];
    constexpr int kCalls = 200000;
    Row r{"check and lay out one stock order", "ns"};
    r.strGoal = "within 2.2x of zero-fill and copy";
    Alternate(
        nReps, r,
        [&] {
            const auto t = Clock::now();
            int32_t nSum = 0;
            for (int i = 0; i < kCalls; ++i) {
                nSum += CheckAndLayOutRequest(kStockOrder, stOrder.apszText, "MACHINE-ID", abFrame);
                // Tells the compiler that the frame's memory is used here, so it cannot drop the
                // work as having no effect. The raw side has the same line, so both pay the same.
                asm volatile("" : : "r"(abFrame) : "memory");
            }
            // Each call should return the code for a valid order. A rejected order would end early
            // and look fast, so a sum that does not match stops the program.
            if (nSum != kCalls * AllValidCode(kStockOrder)) std::abort();
            // Seconds to nanoseconds per call: 0.02 s for 200000 calls is 100 ns.
            return Seconds(Clock::now() - t) * 1e9 / kCalls;
        },
        [&] {
            const auto t = Clock::now();
            for (int i = 0; i < kCalls; ++i) {
                // The baseline is the least work for a frame of this size: clear it, then copy
                // ready bytes over it.
                std::memset(abFrame, 0, kStockFrame);
                std::memcpy(abFrame, strSource.data(), kStockFrame);
                asm volatile("" : : "r"(abFrame) : "memory");
            }
            return Seconds(Clock::now() - t) * 1e9 / kCalls;
        });
}

// Orders per second from nThreads host threads on each of the clients.
double LibThroughput(const std::vector<CZQClient*>& vClients, int nThreads, int nEach,
                     double* pdCpuUs) {
    std::vector<std::thread> v;
    // Shared by all the threads, whose records point into its texts. It stays alive until they are
    // joined below.
    const StockOrder stOrder;
    const double dCpu = CpuSeconds();
    const auto t = Clock::now();
    for (CZQClient* p : vClients)
        for (int k = 0; k < nThreads; ++k)
            v.emplace_back([&, p] {
                // Each thread fills its own record once, outside the loop, so the loop times the
                // exported function alone.
                const StockOrderRecord st = stOrder.Record(p);
                for (int i = 0; i < nEach; ++i)
                    if (SendStockOrder(&st) != 0) std::abort();
            });
    for (auto& th : v) th.join();
    const double dSeconds = Seconds(Clock::now() - t);
    // Counts orders over all clients: 16 clients with 1 thread and 5000 orders each make 80000.
    // Starting and joining the threads is part of the measured time.
    const double dOrders = static_cast<double>(vClients.size()) * nThreads * nEach;
    if (pdCpuUs) *pdCpuUs = (CpuSeconds() - dCpu) * 1e6 / dOrders;
    return dOrders / dSeconds;
}

// One thread per link, because an SSL object must not be used by two threads at once. The frame is
// laid out beforehand, so unlike LibThroughput this side has no checking or layout to pay for.
double RawThroughput(const std::vector<RawLink*>& vLinks, int nEach, double* pdCpuUs) {
    std::vector<std::thread> v;
    std::vector<unsigned char> vFrame(kStockFrame, 's');
    vFrame[0] = kEsc;
    vFrame[1] = 0x01;
    const double dCpu = CpuSeconds();
    const auto t = Clock::now();
    for (RawLink* p : vLinks)
        v.emplace_back([&, p] {
            for (int i = 0; i < nEach; ++i)
                if (!WriteAll(p->pSsl, vFrame.data(), kStockFrame)) std::abort();
        });
    for (auto& th : v) th.join();
    const double dSeconds = Seconds(Clock::now() - t);
    const double dFrames = static_cast<double>(vLinks.size()) * nEach;
    if (pdCpuUs) *pdCpuUs = (CpuSeconds() - dCpu) * 1e6 / dFrames;
    return dFrames / dSeconds;
}

void Throughput(int nPort, int nReps, int nEach) {
    CZQClient* pOff = NewLoggedInClient(nPort, 1, false);
    CZQClient* pOn = NewLoggedInClient(nPort, 2, true);
    if (pOff == nullptr || pOn == nullptr) {
        std::fprintf(stderr, "cannot log in at the peer\n");
        std::exit(1);
    }
    // The one raw link is the yardstick for all four cases below, whatever their number of
    // threads.
    RawLink stRaw(nPort);
    const std::vector<RawLink*> vOneRaw{&stRaw};
    struct Case {
        const char* pszName;
        CZQClient* p;
        int nThreads;
        const char* pszGoal;
    };
    const Case kCases[] = {
        {"SendStockOrder, 1 thread, records off", pOff, 1, "0.90 of raw"},
        {"SendStockOrder, 1 thread, records on", pOn, 1, "0.80 of raw"},
        {"SendStockOrder, 4 threads on one client", pOff, 4, "0.70 of raw"},
        {"SendStockOrder, 16 threads on one client", pOff, 16, "none (issue shows 0.43)"},
    };
    for (const Case& c : kCases) {
        Row r{c.pszName, "orders/s"};
        r.strGoal = c.pszGoal;
        Row rCpu{std::string("  CPU per order, ") + (c.nThreads == 1 ? "1 thread" : "threads"), "us"};
        rCpu.strGoal = "(report)";
        // The orders are split among the threads so that a repetition sends about as much as the
        // raw side: 20000 orders over 16 threads are 1250 each. At least one is sent per thread.
        const int nPerThread = std::max(1, nEach / c.nThreads);
        for (int i = 0; i < nReps; ++i) {
            double dLibCpu = 0, dRawCpu = 0;
            auto lib = [&] { r.vLib.push_back(LibThroughput({c.p}, c.nThreads, nPerThread, &dLibCpu)); };
            auto raw = [&] { r.vRaw.push_back(RawThroughput(vOneRaw, nEach, &dRawCpu)); };
            if (i % 2 == 0) { lib(); raw(); } else { raw(); lib(); }
            // Both figures were filled in by the runs just above, so they belong to the same
            // repetition as the throughput.
            rCpu.vLib.push_back(dLibCpu);
            rCpu.vRaw.push_back(dRawCpu);
        }
        Print(r);
        if (c.nThreads == 1) Print(rCpu);
    }
    {
        std::vector<CZQClient*> vClients;
        std::vector<std::unique_ptr<RawLink>> vRaw;
        std::vector<RawLink*> vRawPtrs;
        for (int i = 0; i < 16; ++i) {
            vClients.push_back(NewLoggedInClient(nPort, 100 + i, false));
            if (vClients.back() == nullptr) std::exit(1);
            // Held by pointer so that the links stay where they are while the vector grows;
            // vRawPtrs keeps their addresses.
            vRaw.push_back(std::make_unique<RawLink>(nPort));
            vRawPtrs.push_back(vRaw.back().get());
        }
        Row r{"SendStockOrder, 16 clients, 1 thread each", "orders/s"};
        r.strGoal = "0.85 of 16 raw connections";
        // A quarter of nEach per connection, on both sides: 5000 of 20000, or 80000 frames over 16
        // connections.
        Alternate(nReps, r, [&] { return LibThroughput(vClients, 1, nEach / 4, nullptr); },
                  [&] { return RawThroughput(vRawPtrs, nEach / 4, nullptr); });
        for (CZQClient* p : vClients) CloseByInstance(p);
    }
    CloseByInstance(pOff);
    CloseByInstance(pOn);
}

// Replies at a steady pace; each latency is from the peer's write to the
// host's callback (library) or to the end of SSL_read (raw).
void Latency(int nPort, int nReps, int nReplies) {
    // For 2000 replies this is "REPLY:2000:200", which takes at least 0.4 s because the peer
    // pauses 200 microseconds before each reply.
    const std::string strAsk = kReplyAsk + std::to_string(nReplies) + ":200";
    struct Side {
        const char* pszName;
        bool bRecords;
        const char* pszGoal;
    };
    const Side kSides[] = {{"reply to callback, records off", false, "p50 within raw + 10 us"},
                           {"reply to callback, records on", true, "(report)"}};
    RawLink stRaw(nPort);
    for (const Side& s : kSides) {
        CZQClient* p = NewLoggedInClient(nPort, s.bRecords ? 11 : 10, s.bRecords);
        if (p == nullptr) std::exit(1);
        Row r50{std::string(s.pszName) + ", p50", "us"};
        Row r99{std::string(s.pszName) + ", p99", "us"};
        r50.bDifference = r99.bDifference = true;
        r50.strGoal = s.pszGoal;
        r99.strGoal = "p99 within 3x p50 (lib)";
        Row rRatio{std::string(s.pszName) + ", p99 over p50", "x"};
        rRatio.strGoal = "3x or less (lib)";
        auto lib = [&] {
            {
                // The vector and the count are reset before the order is sent, since replies may
                // come in as soon as the peer has it.
                std::lock_guard<std::mutex> lock(g_stCounters.mtx);
                g_stCounters.vLatencyUs.clear();
            }
            g_stCounters.nReplies = 0;
            StockOrder stOrder;
            // The request for replies travels as the first text of an otherwise normal order. The
            // pointer is set again because the assignment may move the string's storage.
            stOrder.strFirst = strAsk;
            stOrder.apszText[0] = stOrder.strFirst.c_str();
            const StockOrderRecord st = stOrder.Record(p);
            if (SendStockOrder(&st) != 0) std::abort();
            // The 1 ms steps do not blur the result, since the callback has taken each latency
            // itself.
            while (g_stCounters.nReplies.load() < nReplies)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard<std::mutex> lock(g_stCounters.mtx);
            r50.vLib.push_back(Percentile(g_stCounters.vLatencyUs, 0.5));
            r99.vLib.push_back(Percentile(g_stCounters.vLatencyUs, 0.99));
            // The ratio is formed within one repetition, so its median can differ from the ratio
            // of the two medians printed before it.
            rRatio.vLib.push_back(r99.vLib.back() / r50.vLib.back());
        };
        auto raw = [&] {
            // Filled with zeros, not a letter, so that the request text copied in at offset 2 is
            // followed by a zero and the peer's parsing ends there.
            std::vector<unsigned char> vFrame(kStockFrame, 0);
            vFrame[0] = kEsc;
            vFrame[1] = 0x01;
            std::memcpy(vFrame.data() + 2, strAsk.data(), strAsk.size());
            if (!WriteAll(stRaw.pSsl, vFrame.data(), kStockFrame)) std::abort();
            std::vector<double> v;
            unsigned char abReply[kReplyFrame];
            for (int i = 0; i < nReplies; ++i) {
                if (!ReadAll(stRaw.pSsl, abReply, kReplyFrame)) std::abort();
                // Measured when the whole reply has been read and decrypted. Offset 6 is where the
                // peer puts its stamp.
                v.push_back(static_cast<double>(NowNs() - std::atoll(reinterpret_cast<char*>(abReply + 6))) / 1000.0);
            }
            r50.vRaw.push_back(Percentile(v, 0.5));
            r99.vRaw.push_back(Percentile(v, 0.99));
            rRatio.vRaw.push_back(r99.vRaw.back() / r50.vRaw.back());
        };
        for (int i = 0; i < nReps; ++i) {
            if (i % 2 == 0) { lib(); raw(); } else { raw(); lib(); }
        }
        Print(r50);
        Print(r99);
        Print(rRatio);
        CloseByInstance(p);
    }
}

// ---- many clients, in a process of their own ------------------------------------------------

// Prints "rss_kib_per_client connect_ms_each idle_percent_of_a_core" and exits.
int ScaleChild(bool bLib, int nPort, int nClients, int nIdleSeconds) {
    zqtest::RaiseDescriptorLimit();
    // Called on the library side only, and before the first memory reading, so its own memory is
    // not charged to the clients. The trust store is loaded at the first connect and so is spread
    // over them, on the raw side as well.
    if (bLib) InitialGlobal();
    const long nRssBefore = zqtest::ResidentKiB();
    std::vector<CZQClient*> vClients;
    std::vector<std::unique_ptr<RawLink>> vRaw;
    std::vector<std::thread> vRawThreads;
    std::atomic<bool> bStop{false};
    const auto t = Clock::now();
    for (int i = 0; i < nClients; ++i) {
        if (bLib) {
            CZQClient* p = NewLoggedInClient(nPort, 1000 + i, false);
            if (p == nullptr) {
                std::fprintf(stderr, "client %d did not log in\n", i);
                return 1;
            }
            vClients.push_back(p);
        } else {
            vRaw.push_back(std::make_unique<RawLink>(nPort));
            if (vRaw.back()->pSsl == nullptr) return 1;
        }
    }
    // Clients connect one after another, so this is the mean per client. The library's part
    // includes the login, the raw part ends with the TLS handshake.
    const double dConnectMs = Seconds(Clock::now() - t) * 1000.0 / nClients;
    if (!bLib) {
        // The least a raw client does to notice a dead link as the library does:
        // one thread per connection waits 5 s for data, then sends a heartbeat
        // request and reads the answer.
        for (auto& pLink : vRaw)
            vRawThreads.emplace_back([&bStop, p = pLink.get()] {
                unsigned char ab[6];
                while (!bStop.load()) {
                    // A result of 0 means 5 s without data, which is when the request is sent; the
                    // loop then waits again, and the 6-byte answer wakes it. A failed read ends
                    // the thread.
                    zqtest::PollEntry st{p->nFd, zqtest::kPollIn, 0};
                    if (zqtest::PollSockets(&st, 1, 5000) == 0) {
                        WriteAll(p->pSsl, reinterpret_cast<const unsigned char*>("\x1B" "0HTBT"), 6);
                        continue;
                    }
                    if (!ReadAll(p->pSsl, ab, 6)) return;
                }
            });
    }
    // Lets the work of the last connects and logins die down before memory and idle time are read.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long nRssAfter = zqtest::ResidentKiB();
    const double dCpu = CpuSeconds();
    const auto tIdle = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(nIdleSeconds));
    // Share of one core: 0.3 s of processor time in 10 s is 3 percent. It can pass 100 when
    // several threads are busy.
    const double dIdle = (CpuSeconds() - dCpu) / Seconds(Clock::now() - tIdle) * 100.0;
    // The parent reads these three numbers from standard output in this order, so nothing may be
    // printed there before them; messages go to stderr.
    std::printf("%.1f %.2f %.3f\n", static_cast<double>(nRssAfter - nRssBefore) / nClients,
                dConnectMs, dIdle);
    std::fflush(stdout);
    zqtest::ExitNow(0);  // the clients' threads stay where they are
}

// Runs this program again for one side and trust store; false if it failed.
bool RunScaleChild(bool bLib, const std::string& strTrustFile, const std::string& strTrustDir,
                   int nPort, int nClients, int nIdle, double adOut[3]) {
    std::string strOut;
    // The order of the arguments must match what main expects after "--scale-child". The two
    // variables choose the trust store of the new process, on the library side and on the raw side
    // alike.
    if (!zqtest::RunSelf({"zq_ratio_bench", "--scale-child", bLib ? "lib" : "raw",
                          std::to_string(nPort), std::to_string(nClients), std::to_string(nIdle)},
                         {{"SSL_CERT_FILE", strTrustFile}, {"SSL_CERT_DIR", strTrustDir}}, strOut))
        return false;
    // Output without three numbers at its start counts as a failed run; adOut may then be partly
    // filled and must not be used.
    return std::sscanf(strOut.c_str(), "%lf %lf %lf", &adOut[0], &adOut[1], &adOut[2]) == 3;
}

void ManyClients(int nPort, int nReps, int nClients, int nIdle) {
    const zqtest::TestPki& pki = zqtest::TestPki::Get();
    // The distribution's bundle with the test CA added: what a deployment
    // loads, plus the one anchor the peer's chain needs.
    const std::string strSystem = pki.Directory() + "/system-and-test-ca.pem";
    {
        // The inner block closes the files, and so writes out the bundle, before a child process
        // reads it. The newline between the parts keeps the first line of the CA file off the last
        // line of the bundle, should that lack its own.
        std::ofstream os(strSystem, std::ios::binary);
        std::ifstream isSystem("/etc/ssl/certs/ca-certificates.crt", std::ios::binary);
        std::ifstream isCa(pki.CaFile(), std::ios::binary);
        os << isSystem.rdbuf() << '\n' << isCa.rdbuf();
    }
    struct Trust {
        const char* pszName;
        std::string strFile;
        std::string strDir;
    };
    // Naming a folder that does not exist keeps OpenSSL from turning to its built-in one, so the
    // first case trusts the test CA alone.
    const Trust kTrusts[] = {{"one-CA file", pki.CaFile(), pki.Directory() + "/no-such-dir"},
                             {"system store", strSystem, "/etc/ssl/certs"}};
    const std::string strN = std::to_string(nClients);
    // The library's connect times by trust store, kept beyond the loop for the comparison on the
    // last line.
    std::vector<double> vLibConnect[2];
    for (size_t k = 0; k < std::size(kTrusts); ++k) {
        const Trust& tr = kTrusts[k];
        Row rRss{strN + " clients, " + tr.pszName + ", RSS per client", "KiB"};
        Row rConnect{strN + " clients, " + tr.pszName + ", connect+login each", "ms"};
        Row rIdle{strN + " clients, " + tr.pszName + ", idle CPU", "% core"};
        rRss.strGoal = k == 0 ? "(report)" : "150 KiB or less (lib)";
        rConnect.strGoal = k == 0 ? "(report)" : "no more than 1.2x the one-CA connect (lib)";
        rIdle.strGoal = "3% of one core or less (lib)";
        for (int i = 0; i < nReps; ++i) {
            for (int nSide = 0; nSide < 2; ++nSide) {
                // True for the first run of an even repetition and the second run of an odd one:
                // lib, raw, then raw, lib.
                const bool bLib = (nSide == 0) == (i % 2 == 0);
                double ad[3];
                // A failed run ends the whole measure, because the rows pair their values by index
                // and one missing value would shift the rest.
                if (!RunScaleChild(bLib, tr.strFile, tr.strDir, nPort, nClients, nIdle, ad)) {
                    std::fprintf(stderr, "a %s run of %d clients failed\n", bLib ? "library" : "raw",
                                 nClients);
                    return;
                }
                (bLib ? rRss.vLib : rRss.vRaw).push_back(ad[0]);
                (bLib ? rConnect.vLib : rConnect.vRaw).push_back(ad[1]);
                (bLib ? rIdle.vLib : rIdle.vRaw).push_back(ad[2]);
                if (bLib) vLibConnect[k].push_back(ad[1]);
            }
        }
        Print(rRss);
        Print(rConnect);
        Print(rIdle);
        // Turns the idle share into microseconds per client and 5 s cycle: 2 percent with 1000
        // clients is 0.02 * 5 * 1000000 / 1000 = 100.
        const double dPerCycleUs = Median(rIdle.vLib) / 100.0 * 5.0 * 1e6 / nClients;
        std::printf("%-44s lib %10.2f us CPU per client per 5 s heartbeat cycle\n", "", dPerCycleUs);
    }
    std::printf("%-44s %.2fx   goal: 1.2x or less\n\n", "connect, system store over one-CA (lib)",
                Median(vLibConnect[1]) / Median(vLibConnect[0]));
}

}  // namespace

int main(int argc, char** argv) {
    zqtest::IgnoreBrokenPipe();  // the raw side's writes; the library needs nothing
    // Handled before anything else: such a process connects to the peer its parent has started and
    // must not start one itself.
    if (argc == 6 && std::strcmp(argv[1], "--scale-child") == 0)
        return ScaleChild(std::strcmp(argv[2], "lib") == 0, std::atoi(argv[3]), std::atoi(argv[4]),
                          std::atoi(argv[5]));
    if (argc == 2 && std::strcmp(argv[1], "--layout-only") == 0) {
        CheckAndLayout(15);  // for a profiler
        return 0;
    }
    int nReps = 7, nClients = 1000, nIdle = 10, nEach = 20000, nReplies = 2000;
    std::string strOnly;  // one group of measures: layout, orders, replies or clients
    for (int i = 1; i < argc; ++i) {
        const std::string str = argv[i];
        if (str == "--only" && i + 1 < argc) {
            strOnly = argv[++i];
        } else if (str == "--quick") {
            // Options apply from left to right, so "--quick --reps 3" runs 3 repetitions, but
            // "--reps 3 --quick" runs 2. Arguments that match no option are passed over.
            nReps = 2, nClients = 20, nIdle = 1, nEach = 2000, nReplies = 200;
        } else if (str == "--reps" && i + 1 < argc) {
            nReps = std::atoi(argv[++i]);
        } else if (str == "--clients" && i + 1 < argc) {
            nClients = std::atoi(argv[++i]);
        } else if (str == "--idle" && i + 1 < argc) {
            nIdle = std::atoi(argv[++i]);
        }
    }
    // Done before the peer is started, since both ends need a descriptor for each connection.
    zqtest::RaiseDescriptorLimit();
    const zqtest::TestPki& pki = zqtest::TestPki::Get();
    uint16_t uPort = 0;
    const plat::Socket nListen = zqtest::OpenLoopbackSocket(true, uPort);
    const int nPort = uPort;
    // The socket is already listening when the peer starts, so connects made before its first
    // accept wait in the queue. The port was chosen when the socket was opened and is handed to
    // the measures.
    const int nPeer = zqtest::StartChild(RunPeer, nListen);
    plat::CloseSocket(nListen);
    if (nPeer < 0) return 1;

    // Comes before the first connect of either side, because both load their trusted certificates
    // once and keep them.
    pki.TrustTestCa();
    InitialGlobal();
    std::printf("zq_ratio_bench: %d repetitions, lib and raw alternating; ratio = lib / raw, "
                "diff = lib - raw, [lowest .. highest repetition]\n", nReps);
    auto wanted = [&strOnly](const char* psz) { return strOnly.empty() || strOnly == psz; };
    if (wanted("layout")) CheckAndLayout(nReps);
    if (wanted("orders")) Throughput(nPort, nReps, nEach);
    if (wanted("replies")) Latency(nPort, nReps, nReplies);
    // Half the repetitions, at least one, as each starts a process per side and trust store: 7
    // repetitions become 3, which makes 12 processes.
    if (wanted("clients")) ManyClients(nPort, std::max(1, nReps / 2), nClients, nIdle);
    // The peer's accept loop has no end of its own, so it is stopped from here.
    zqtest::KillChild(nPeer);
    return 0;
}
