// The shared library as a long-running host uses it: loaded at run time,
// connected again and again, and freed. This program does not link the library;
// every call goes through the loaded module, so its DllMain runs.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <thread>

#include "ZQProxyLib.h"
#include "tests/support/HeapUsage.h"
#include "tests/support/SharedLibrary.h"
#include "tests/support/TestPki.h"
#include "tests/support/TestSystem.h"
#include "tests/support/TlsTestPeer.h"

namespace {

using namespace std::chrono_literals;

template <class Fn>
Fn Export(const zqtest::LoadedLibrary& lib, const char* pszName) {
    return reinterpret_cast<Fn>(lib.Symbol(pszName));
}

// A host that starts a thread of the library (the logger's, made with the
// first client) and frees the library without InitialGlobal: the module stays
// loaded, and loading it again starts no second thread.
TEST(DllHost, ALibraryThatStartedAThreadStaysLoadedWhenFreed) {
    int nThreads = 0;
    for (int i = 0; i < 3; ++i) {
        {
            const zqtest::LoadedLibrary lib(ZQ_SHARED_LIBRARY);
            ASSERT_TRUE(lib.Loaded()) << lib.Error();
            const auto pfnLevel = Export<decltype(&GetCustomerLevel)>(lib, "GetCustomerLevel");
            ASSERT_NE(pfnLevel, nullptr);
            EXPECT_EQ(pfnLevel(), 1);
        }
        EXPECT_TRUE(zqtest::LoadedLibrary::IsLoaded(ZQ_SHARED_LIBRARY)) << "load " << i;
        if (i == 0)
            nThreads = zqtest::ThreadCount();
        else
            EXPECT_EQ(zqtest::ThreadCount(), nThreads) << "load " << i;
    }
}

#if defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
#include <sanitizer/lsan_interface.h>
#define ZQ_LSAN 1
#endif

// The DLL carries its OpenSSL inside, and OpenSSL's start pins the module
// that holds it; on Linux OpenSSL is a library of its own.
#ifdef _WIN32
constexpr bool kInitialGlobalPins = true;
#else
constexpr bool kInitialGlobalPins = false;
#endif

TEST(DllHost, InitialGlobalAlonePinsTheModuleOnWindowsOnly) {
    if (zqtest::LoadedLibrary::IsLoaded(ZQ_SHARED_LIBRARY))
        GTEST_SKIP() << "an earlier test of this process has pinned the library";
#ifdef ZQ_LSAN
    // The process-wide state lives as long as the process; on Linux it stays
    // behind when the library is unloaded, as the header says.
    __lsan_disable();
#endif
    {
        const zqtest::LoadedLibrary lib(ZQ_SHARED_LIBRARY);
        ASSERT_TRUE(lib.Loaded()) << lib.Error();
        const auto pfnInitial = Export<decltype(&InitialGlobal)>(lib, "InitialGlobal");
        ASSERT_NE(pfnInitial, nullptr);
        pfnInitial();
    }
#ifdef ZQ_LSAN
    __lsan_enable();
#endif
    EXPECT_EQ(zqtest::LoadedLibrary::IsLoaded(ZQ_SHARED_LIBRARY), kInitialGlobalPins);
}

// Until it is pinned, a load and free unloads the DLL, and leaves behind what
// the static C++ runtime keeps for exceptions (some 72 KB, as any DLL built with
// it does) and nothing more.
TEST(DllHost, ALoadAndFreeBeforeInitialGlobalLeavesOnlyTheRuntimesPool) {
    size_t nBefore = 0;
    if (!zqtest::HeapBytesInUse(nBefore)) GTEST_SKIP() << "the heap is not measured here";
    if (zqtest::LoadedLibrary::IsLoaded(ZQ_SHARED_LIBRARY))
        GTEST_SKIP() << "an earlier test of this process has pinned the library";
    const auto loadAndFree = [] {
        const zqtest::LoadedLibrary lib(ZQ_SHARED_LIBRARY);
        ASSERT_TRUE(lib.Loaded()) << lib.Error();
    };
    for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(loadAndFree());
    ASSERT_TRUE(zqtest::SettledHeapBytesInUse(nBefore));
    constexpr int kLoads = 20;
    for (int i = 0; i < kLoads; ++i) ASSERT_NO_FATAL_FAILURE(loadAndFree());
    EXPECT_FALSE(zqtest::LoadedLibrary::IsLoaded(ZQ_SHARED_LIBRARY));
    size_t nAfter = 0;
    ASSERT_TRUE(zqtest::SettledHeapBytesInUse(nAfter));
    const double dPerLoad = (static_cast<double>(nAfter) - static_cast<double>(nBefore)) / kLoads;
    EXPECT_LE(dPerLoad, 80.0 * 1024) << nBefore << " bytes in use before, " << nAfter << " after";
    std::printf("%.1f KB a load and free\n", dPerLoad / 1024);
}

std::mutex g_mtx;
std::condition_variable g_cv;
int g_nDisconnects = 0;

void ZQ_CALL OnDisconnect(const char*) {
    std::lock_guard<std::mutex> lock(g_mtx);
    ++g_nDisconnects;
    g_cv.notify_all();
}

// Connects, loses the link and frees the client, again and again. What OpenSSL
// keeps per thread must go with each thread: the client's own threads, and a
// host thread that connected and ended.
TEST(DllHost, ConnectAndLossCyclesLeaveNoThreadStateBehind) {
    size_t nBytes = 0;
    if (!zqtest::HeapBytesInUse(nBytes)) GTEST_SKIP() << "the heap is not measured here";
    const zqtest::LoadedLibrary lib(ZQ_SHARED_LIBRARY);
    ASSERT_TRUE(lib.Loaded()) << lib.Error();
    const auto pfnInitial = Export<decltype(&InitialGlobal)>(lib, "InitialGlobal");
    const auto pfnCreate = Export<decltype(&CreateClientInstance)>(lib, "CreateClientInstance");
    const auto pfnConnect = Export<decltype(&ProxyConnect)>(lib, "ProxyConnect");
    ASSERT_TRUE(pfnInitial && pfnCreate && pfnConnect);
    // The library starts OpenSSL first, so that OpenSSL stays up for the peer.
    pfnInitial();
    zqtest::TestPki::Get().TrustTestCa();
    zqtest::PeerOptions stOptions;
    stOptions.bKeepFrames = false;
    zqtest::TlsTestPeer peer(stOptions);
    const std::string strPort = peer.PortText();
    EventHandlerTable stTable{};
    stTable.ssl_disconnect_event_handler = OnDisconnect;
    CZQClient* pClient = nullptr;
    int nCycles = 0;

    // Creating a client frees the lost one before it, once its threads have ended.
    const auto createClient = [&] { return pfnCreate(&stTable, &pClient, "heap1"); };
    const auto cycle = [&](bool bNewHostThread) {
        int nCreate = -9, nConnect = -9;
        const auto connect = [&] {
            nCreate = createClient();
            nConnect = pfnConnect(pClient, "127.0.0.1", strPort.c_str());
        };
        if (bNewHostThread)
            std::thread(connect).join();
        else
            connect();
        ASSERT_EQ(nCreate, 0);
        ASSERT_EQ(nConnect, 0);
        ++nCycles;
        ASSERT_TRUE(peer.WaitForClient(10s, nCycles));
        peer.Close();
        std::unique_lock<std::mutex> lock(g_mtx);
        ASSERT_TRUE(g_cv.wait_for(lock, 10s, [&] { return g_nDisconnects == nCycles; }));
    };
    // Each cycle the peer accepts two connections: the client's, and the plain
    // connect of its offline probe. The probe has closed its socket once the
    // client is freed, but the peer ends a failed handshake only once it sees
    // that close; until then its half-done TLS state (some 70 KB) would be
    // counted as the library's.
    const auto heapAfterThreadsEnded = [&] {
        EXPECT_EQ(createClient(), 0);
        EXPECT_TRUE(peer.WaitForClientGone(10s, 2 * nCycles));
        size_t n = 0;
        EXPECT_TRUE(zqtest::SettledHeapBytesInUse(n));
        return n;
    };

    constexpr int kWarmUp = 30;
    constexpr int kCycles = 300;
    constexpr size_t kMaxGrowthPerCycle = 64;
    for (const bool bNewHostThread : {false, true}) {
        SCOPED_TRACE(bNewHostThread ? "a new host thread each cycle" : "one host thread");
        for (int i = 0; i < kWarmUp; ++i) ASSERT_NO_FATAL_FAILURE(cycle(bNewHostThread));
        const size_t nBefore = heapAfterThreadsEnded();
        for (int i = 0; i < kCycles; ++i) ASSERT_NO_FATAL_FAILURE(cycle(bNewHostThread));
        const size_t nAfter = heapAfterThreadsEnded();
        const double dGrowth = (static_cast<double>(nAfter) - static_cast<double>(nBefore)) / kCycles;
        EXPECT_LE(dGrowth, static_cast<double>(kMaxGrowthPerCycle))
            << nBefore << " bytes in use before, " << nAfter << " after";
        std::printf("%s: %.1f bytes a cycle\n", bNewHostThread ? "new host thread" : "one host thread",
                    dGrowth);
    }
}

}  // namespace
