// The file logger: its one-time creation, and with records queued by the test
// the kinds, file names, line format, separators and a directory that cannot
// be made. Every test runs in a fresh temporary directory, since the logger
// writes under the current one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "ZQProxyLib.h"
#include "log/ZQLogger.h"
#include "platform/Platform.h"
#include "session/ZQClient.h"
#include "tests/support/FileEvents.h"
#include "tests/support/TestSystem.h"

namespace fs = std::filesystem;

namespace {

const std::string kSeparator(65, '-');

class InTempDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = zqtest::MakeTempDirectory("zq-logger");
        m_oldDir = fs::current_path();
        fs::current_path(m_dir);
    }
    void TearDown() override {
        fs::current_path(m_oldDir);
        fs::remove_all(m_dir);
    }
    std::set<std::string> Entries(const fs::path& dir) const {
        std::set<std::string> set;
        for (const auto& e : fs::directory_iterator(dir)) set.insert(e.path().filename().string());
        return set;
    }
    fs::path m_dir, m_oldDir;
};

template <class Pred>
bool WaitUntil(Pred pred) {
    const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > tDeadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Threads of this process. A sanitizer may start a helper thread along with
// the first thread, so compare only counts taken after some thread started.
using zqtest::ThreadCount;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What a producer does: allocate, push under m_mtxLog, wake the writer.
void Queue(CZQLogger& logger, std::vector<std::pair<const char*, const char*>> vRecords) {
    std::lock_guard<std::mutex> lock(logger.m_mtxLog);
    for (const auto& [pszType, pszText] : vRecords)
        logger.m_queLog.push(pszType ? new LogRecord{pszType, pszText} : nullptr);
    logger.m_cvLog.notify_one();
}

std::string Today() {
    const plat::LocalTime t = plat::GetLocalTime();
    char aDate[16];
    std::snprintf(aDate, sizeof aDate, "%04d%02d%02d", t.nYear, t.nMonth, t.nDay);
    return aDate;
}

// The texts of a log file's lines, each checked for the head of thread ID,
// date and time; a line without that head comes back whole, marked "?".
std::vector<std::string> LineTexts(const std::string& strFile, const std::string& strThreadID) {
    const std::regex reLine(R"(\[(\d+)\]\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.000\d{3} (.*))");
    std::vector<std::string> v;
    size_t nPos = 0;
    for (size_t nEnd; (nEnd = strFile.find("\r\n", nPos)) != std::string::npos; nPos = nEnd + 2) {
        const std::string strLine = strFile.substr(nPos, nEnd - nPos);
        std::smatch m;
        const bool bOk = std::regex_match(strLine, m, reLine) && m[1] == strThreadID;
        v.push_back(bOk ? m[2].str() : "?" + strLine);
    }
    if (nPos != strFile.size()) v.push_back("?unterminated:" + strFile.substr(nPos));
    return v;
}

using Lines = std::vector<std::string>;

// ---- pure parts ---------------------------------------------------------------

TEST(LogLine, HeadHasThreadDateTimeAndSixDigitMilliseconds) {
    const struct {
        int nMilliseconds;
        const char* pszExpected;
    } aCases[] = {
        {7, "[4711]2025-01-02 03:04:05.000007 text\n"},
        {999, "[4711]2025-01-02 03:04:05.000999 text\n"},
        {0, "[4711]2025-01-02 03:04:05.000000 text\n"},
    };
    for (const auto& c : aCases) {
        const plat::LocalTime t{2025, 1, 2, 3, 4, 5, c.nMilliseconds};
        EXPECT_EQ(FormatLogLine("4711", t, "text"), c.pszExpected) << c.nMilliseconds;
    }
    const plat::LocalTime t{2024, 12, 31, 23, 59, 58, 123};
    EXPECT_EQ(FormatLogLine("1", t, ""), "[1]2024-12-31 23:59:58.000123 \n");
}

TEST(LogKind, RecordTypeReadAsAtoiDoes) {
    const struct {
        const char* pszType;
        const char* pszKind;
    } aCases[] = {
        {"0", "Proxy_Recv"},   {"1", "Proxy_Send"},    {"3", "Proxy_Htbt"},
        {"2", "Proxy_Client"}, {"4", "Proxy_Client"},  {"-1", "Proxy_Client"},
        {"10", "Proxy_Client"}, {"abc", "Proxy_Recv"}, {"", "Proxy_Recv"},
        {" \t+3", "Proxy_Htbt"}, {"1x", "Proxy_Send"}, {"x1", "Proxy_Recv"},
        {"03", "Proxy_Htbt"},  {"4294967297", "Proxy_Client"},
    };
    for (const auto& c : aCases) EXPECT_STREQ(LogKind(c.pszType), c.pszKind) << c.pszType;
}

// ---- creation once per process (each test runs in a process of its own) ------

using LoggerCreation = InTempDirectory;

TEST_F(LoggerCreation, GetCustomerLevelLeavesTheLoggerAndNoFile) {
    ASSERT_EQ(g_pLogger.load(), nullptr);
    EXPECT_EQ(GetCustomerLevel(), 1);
    CZQLogger* pLogger = g_pLogger.load();
    ASSERT_NE(pLogger, nullptr);
    EXPECT_EQ(pLogger->m_strThreadID, std::to_string(plat::CurrentThreadId()));

    EXPECT_EQ(GetCustomerLevel(), 1);
    InitialGlobal();
    EventHandlerTable stTable{};
    CZQClient* pClient = nullptr;
    ASSERT_EQ(CreateClientInstance(&stTable, &pClient, "abc"), 0);
    EXPECT_EQ(pClient->m_pLogger, pLogger);
    EXPECT_EQ(g_pLogger.load(), pLogger);
    delete pClient;

    std::lock_guard<std::mutex> lock(pLogger->m_mtxWrite);
    EXPECT_TRUE(pLogger->m_mapLogFile.empty());
    EXPECT_TRUE(Entries(m_dir).empty());
}

TEST_F(LoggerCreation, TwoThreadsConstructingTheFirstClientsMakeOneLogger) {
    ASSERT_EQ(g_pLogger.load(), nullptr);
    std::atomic<int> nReady{0};
    CZQLogger* apSeen[2] = {};
    auto racer = [&nReady, &apSeen](int i) {
        ++nReady;
        while (nReady.load() < 3) {
        }
        CZQClient stClient;
        apSeen[i] = stClient.m_pLogger;
    };
    std::thread t0(racer, 0), t1(racer, 1);
    while (nReady.load() < 2) {
    }
    const int nThreadsWithRacers = ThreadCount();
    ++nReady;  // both go at once
    t0.join();
    t1.join();

    CZQLogger* pLogger = g_pLogger.load();
    ASSERT_NE(pLogger, nullptr);
    EXPECT_EQ(apSeen[0], pLogger);
    EXPECT_EQ(apSeen[1], pLogger);
    // Every logger starts a writer that waits for good: the racers are gone
    // and exactly one writer is left.
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == nThreadsWithRacers - 1; }))
        << ThreadCount() << " threads, " << nThreadsWithRacers << " with the racers";
}

// ---- files, with records queued by the test -----------------------------------

class FileLogger : public InTempDirectory {
protected:
    fs::path File(const CZQLogger& logger, const char* pszKind) const {
        return m_dir / "ValmoraLog" / (std::string(logger.m_szDate) + "_" + pszKind);
    }
    const std::string m_strThreadID = std::to_string(plat::CurrentThreadId());
};

TEST_F(FileLogger, RecordsGoToTheFileOfTheirKind) {
    const std::string strBefore = Today();
    auto* pLogger = new CZQLogger;
    const std::string strDate = pLogger->m_szDate;
    EXPECT_TRUE(strDate == strBefore || strDate == Today()) << strDate;

    // A file of the day from an earlier run is appended to, never truncated.
    fs::create_directory("ValmoraLog");
    std::ofstream(File(*pLogger, "Proxy_Recv"), std::ios::binary) << "earlier\r\n";

    Queue(*pLogger, {{"2", "event"},
                     {"9", "other"},
                     {"abc", "no digits"},
                     {"0", "received"},
                     {nullptr, nullptr},
                     {"1", "sent"},
                     {"3", "heartbeat"},
                     {"-1", "negative"}});
    const fs::path recv = File(*pLogger, "Proxy_Recv");
    const fs::path client = File(*pLogger, "Proxy_Client");
    const fs::path send = File(*pLogger, "Proxy_Send");
    const fs::path htbt = File(*pLogger, "Proxy_Htbt");
    delete pLogger;

    EXPECT_EQ(Entries(m_dir / "ValmoraLog"),
              (std::set<std::string>{strDate + "_Proxy_Client", strDate + "_Proxy_Htbt",
                                     strDate + "_Proxy_Recv", strDate + "_Proxy_Send"}));
    EXPECT_EQ(LineTexts(ReadFile(client), m_strThreadID),
              (Lines{"event", "other", "negative", kSeparator}));
    EXPECT_EQ(LineTexts(ReadFile(recv), m_strThreadID),
              (Lines{"?earlier", "no digits", "received", kSeparator}));
    EXPECT_EQ(LineTexts(ReadFile(send), m_strThreadID), (Lines{"sent", kSeparator}));
    EXPECT_EQ(LineTexts(ReadFile(htbt), m_strThreadID), (Lines{"heartbeat", kSeparator}));
}

TEST_F(FileLogger, RecordsQueuedAtDestructionAreWrittenBeforeTheSeparator) {
    auto* pLogger = new CZQLogger;
    const fs::path client = File(*pLogger, "Proxy_Client");
    Lines vTexts;
    for (int i = 0; i < 50; ++i) vTexts.push_back("record " + std::to_string(i));
    {
        // The writer stops at its first record, so the rest are still queued
        // when the destructor sets the stop flag.
        std::unique_lock<std::mutex> write(pLogger->m_mtxWrite);
        std::vector<std::pair<const char*, const char*>> vRecords;
        for (const auto& s : vTexts) vRecords.emplace_back("2", s.c_str());
        Queue(*pLogger, vRecords);
        std::thread destroyer([pLogger] { delete pLogger; });
        ASSERT_TRUE(WaitUntil([pLogger] { return pLogger->m_bStop.load(); }));
        write.unlock();
        destroyer.join();
    }
    vTexts.push_back(kSeparator);
    EXPECT_EQ(LineTexts(ReadFile(client), m_strThreadID), vTexts);
}

// The files' writes and closes are watched as they happen. Windows reports no
// close of a file, so there this one is left out; the separators themselves are
// checked on both by the tests above.
TEST_F(FileLogger, DestructorWritesOneSeparatorPerKindInNameOrder) {
    if (!zqtest::kCanWatchFileCloses)
        GTEST_SKIP() << "Windows reports no close of a file, so the order of the closes cannot be seen";
    auto* pLogger = new CZQLogger;
    const char* apszKinds[] = {"Proxy_Client", "Proxy_Htbt", "Proxy_Recv", "Proxy_Send"};
    // Queued in another order than the names'.
    Queue(*pLogger, {{"1", "s"}, {"0", "r"}, {"3", "h"}, {"2", "c"}});
    ASSERT_TRUE(WaitUntil([&] {
        for (const char* pszKind : apszKinds)
            if (LineTexts(ReadFile(File(*pLogger, pszKind)), m_strThreadID).size() != 1)
                return false;
        return true;
    }));
    const std::string strDate = pLogger->m_szDate;

    zqtest::FileEventWatch watch((m_dir / "ValmoraLog").string());
    delete pLogger;

    // The files' writes and closes as they happened, repeats folded.
    const std::vector<std::string> vEvents = watch.Events();
    std::vector<std::string> vExpected;
    for (const char* pszKind : apszKinds) {
        vExpected.push_back("write " + strDate + "_" + pszKind);
        vExpected.push_back("close " + strDate + "_" + pszKind);
    }
    EXPECT_EQ(vEvents, vExpected);
    const fs::path dir = m_dir / "ValmoraLog";
    EXPECT_EQ(LineTexts(ReadFile(dir / (strDate + "_Proxy_Send")), m_strThreadID),
              (Lines{"s", kSeparator}));
    EXPECT_EQ(LineTexts(ReadFile(dir / (strDate + "_Proxy_Htbt")), m_strThreadID),
              (Lines{"h", kSeparator}));
}

TEST_F(FileLogger, WithoutRecordsNothingIsMadeAndTheWriterEnds) {
    auto* pLogger = new CZQLogger;
    const int nThreads = ThreadCount();
    delete pLogger;
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == nThreads - 1; })) << ThreadCount();
    EXPECT_TRUE(Entries(m_dir).empty());
}

// A plain file where the directory should be: the kind's lines are dropped,
// and its file is not tried again once the way is clear; another kind is.
TEST_F(FileLogger, DirectoryThatCannotBeMadeDropsTheKindForGood) {
    std::ofstream("ValmoraLog", std::ios::binary) << "in the way";
    auto* pLogger = new CZQLogger;
    Queue(*pLogger, {{"2", "lost"}});
    ASSERT_TRUE(WaitUntil([pLogger] {
        std::lock_guard<std::mutex> lock(pLogger->m_mtxWrite);
        return pLogger->m_mapLogFile.count("Proxy_Client") == 1;
    }));
    EXPECT_EQ(ReadFile(m_dir / "ValmoraLog"), "in the way");

    fs::remove(m_dir / "ValmoraLog");
    Queue(*pLogger, {{"2", "lost too"}, {"0", "received"}});
    const fs::path recv = File(*pLogger, "Proxy_Recv");
    const fs::path client = File(*pLogger, "Proxy_Client");
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(recv).empty(); }));
    EXPECT_FALSE(fs::exists(client));
    delete pLogger;

    EXPECT_FALSE(fs::exists(client));
    EXPECT_EQ(LineTexts(ReadFile(recv), m_strThreadID), (Lines{"received", kSeparator}));
}

}  // namespace
