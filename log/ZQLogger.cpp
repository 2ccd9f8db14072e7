#include "log/ZQLogger.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

std::atomic<CZQLogger*> g_pLogger{nullptr};
std::mutex g_mtxLogger;

namespace {

constexpr char kLogDirectory[] = "ValmoraLog";
constexpr char kSeparator[] = "-----------------------------------------------------------------";

}  // namespace

CZQLogger* CreateLoggerOnce() {
    CZQLogger* pLogger = g_pLogger.load(std::memory_order_acquire);
    if (pLogger == nullptr) {
        std::lock_guard<std::mutex> lock(g_mtxLogger);
        pLogger = g_pLogger.load(std::memory_order_acquire);
        if (pLogger == nullptr) {
            // A failed construction leaves the pointer null, so the next client tries again.
            pLogger = new CZQLogger;
            g_pLogger.store(pLogger, std::memory_order_release);
        }
    }
    return pLogger;
}

const char* LogKind(const std::string& strType) {
    // strtol reads what atoi reads, and a value beyond int is simply another value.
    switch (std::strtol(strType.c_str(), nullptr, 10)) {
        case 0: return "Proxy_Recv";
        case 1: return "Proxy_Send";
        case 3: return "Proxy_Htbt";
        default: return "Proxy_Client";
    }
}

std::string FormatLogLine(const std::string& strThreadID, const plat::LocalTime& stTime,
                          const std::string& strText) {
    char aTime[64];
    std::snprintf(aTime, sizeof aTime, "%04d-%02d-%02d %02d:%02d:%02d.%06d", stTime.nYear,
                  stTime.nMonth, stTime.nDay, stTime.nHour, stTime.nMinute, stTime.nSecond,
                  stTime.nMilliseconds);
    return "[" + strThreadID + "]" + aTime + " " + strText + "\n";
}

CZQLogger::CZQLogger() {
    const plat::LocalTime stNow = plat::GetLocalTime();
    std::snprintf(m_szDate, sizeof m_szDate, "%04d%02d%02d", stNow.nYear, stNow.nMonth,
                  stNow.nDay);
    m_strThreadID = std::to_string(plat::CurrentThreadId());
    // This is the first thread the library starts (a client makes the logger
    // before it starts any of its own), and it waits for the life of the
    // process: a host that unloads the library must not unmap its code.
    plat::KeepLibraryLoaded();
    std::thread([this] { LogThread(); }).detach();
}

CZQLogger::~CZQLogger() {
    {
        // The writer empties the queue before it ends, so no record is lost and
        // each separator below is the last line of its file.
        std::unique_lock<std::mutex> lock(m_mtxLog);
        m_bStop.store(true);
        m_cvLog.notify_all();
        m_cvLog.wait(lock, [this] { return m_bThreadEnded; });
    }
    for (auto& [strKind, pStream] : m_mapLogFile) {
        WriteLog(strKind, kSeparator);
        pStream.reset();
    }
}

void CZQLogger::LogThread() {
    for (;;) {
        std::unique_ptr<LogRecord> pRecord;
        {
            std::unique_lock<std::mutex> lock(m_mtxLog);
            // The stop flag is tested under the lock, so the destructor's wake
            // cannot fall between the test and the wait.
            m_cvLog.wait(lock, [this] { return !m_queLog.empty() || m_bStop.load(); });
            if (m_queLog.empty()) {
                // Last touch of the logger: the destructor may free it once this
                // lock is released.
                m_bThreadEnded = true;
                m_cvLog.notify_all();
                return;
            }
            pRecord.reset(m_queLog.front());
            m_queLog.pop();
        }
        if (pRecord) WriteLog(LogKind(pRecord->strType), pRecord->strText);
    }
}

void CZQLogger::WriteLog(const std::string& strKind, const std::string& strText) {
    std::lock_guard<std::mutex> lock(m_mtxWrite);
    auto it = m_mapLogFile.find(strKind);
    if (it == m_mapLogFile.end()) {
        OpenLogFile(strKind);
        it = m_mapLogFile.find(strKind);
    }
    const std::string strLine = FormatLogLine(m_strThreadID, plat::GetLocalTime(), strText);
    it->second->WriteAndFlush(strLine);
}

void CZQLogger::OpenLogFile(const std::string& strKind) {
    const std::string strPath = std::string("./") + kLogDirectory + "/" + m_szDate + "_" + strKind;
    // Whether the directory could be made shows in the open below.
    if (!plat::PathExists((std::string("./") + kLogDirectory).c_str()))
        plat::MakeDirectory(kLogDirectory);
    // A file that fails to open is kept all the same: its kind is not tried again.
    m_mapLogFile[strKind] = std::make_unique<plat::AppendFile>(strPath.c_str());
}
