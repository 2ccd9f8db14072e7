// The process-wide file logger: a queue of records, one writer thread that
// takes them off in order, and one append-only file per kind of record under
// ./ValmoraLog. The first client of the process creates it; the library never
// destroys it.
//
// Locks: g_mtxLoginID -> g_mtxLogger (a client may be constructed under the
// registry lock). m_mtxLog and m_mtxWrite are never held together.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <string>

#include "platform/Platform.h"

// One queued record: the record type as decimal text and the text of the line.
// Allocated by the producer, owned by the queue, freed by the writer thread.
struct LogRecord {
    std::string strType;
    std::string strText;
};

class CZQLogger {
public:
    // Starts the detached writer thread; throws std::system_error when it
    // cannot be started.
    CZQLogger();
    // Ends the writer thread once it has written what is queued, then writes a
    // separator line to each open kind, in the order of the kinds' names.
    virtual ~CZQLogger();
    CZQLogger(const CZQLogger&) = delete;
    CZQLogger& operator=(const CZQLogger&) = delete;

    // ---- members, in declaration order -----------------------------------------
    char m_szDate[11] = {};  // local date at construction, "%04d%02d%02d"
    std::string m_strThreadID;  // the constructing thread, at the head of every line
    // Open or failed, a kind's stream stays here until the destructor.
    std::map<std::string, std::unique_ptr<plat::AppendFile>> m_mapLogFile;
    std::mutex m_mtxWrite;
    // A producer pushes under m_mtxLog and wakes m_cvLog; the queue owns its records.
    std::queue<LogRecord*> m_queLog;
    std::mutex m_mtxLog;
    std::condition_variable m_cvLog;
    std::atomic<bool> m_bStop{false};

private:
    void LogThread();  // the writer thread; takes m_mtxLog, then (released) m_mtxWrite
    // Writes one line to the kind's file, opening it first if need be; a file
    // that did not open swallows the line. Takes m_mtxWrite.
    void WriteLog(const std::string& strKind, const std::string& strText);
    void OpenLogFile(const std::string& strKind);  // m_mtxWrite held

    bool m_bThreadEnded = false;  // guarded by m_mtxLog; the destructor waits for it
};

// The file a record goes to, chosen by its type read as atoi reads it.
const char* LogKind(const std::string& strType);

// One line as written: thread ID, local date and time with the milliseconds in
// six digits, the text, and a line end (which the text-mode file writes as
// CR LF).
std::string FormatLogLine(const std::string& strThreadID, const plat::LocalTime& stTime,
                          const std::string& strText);

// Null until the first client is constructed, then the one logger for good.
extern std::atomic<CZQLogger*> g_pLogger;
extern std::mutex g_mtxLogger;  // guards the creation of g_pLogger

// The logger, created by the first call in the process, also when several
// threads make that call at once. Takes g_mtxLogger while none exists yet.
CZQLogger* CreateLoggerOnce();
