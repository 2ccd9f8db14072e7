// Records every callback the library makes, for the tests to inspect. Host
// callbacks carry no user data, so the log is process-wide.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ZQProxyLib.h"

namespace zqtest {

struct Callback {
    std::string strSlot;             // the slot's name in EventHandlerTable
    std::string strLoginID;
    std::vector<std::string> vArgs;  // text arguments after the login ID
    int nResult = 0;                 // *pnResult for the result slots
};

class CallbackLog {
public:
    static CallbackLog& Get();
    void Clear();
    void Add(Callback stCallback);
    std::vector<Callback> All();
    std::vector<Callback> Of(const std::string& strSlot);
    // Records (slot record_event_handler) whose line contains strPart.
    std::vector<Callback> RecordsContaining(const std::string& strPart);
    // Waits until pred holds over the log, or the time-out passes. pred runs
    // under the log's lock: it must look only at its argument.
    bool WaitFor(const std::function<bool(const std::vector<Callback>&)>& pred,
                 std::chrono::milliseconds timeout);
    bool WaitForSlot(const std::string& strSlot, size_t nCount, std::chrono::milliseconds timeout);
    // Waits for a record whose line contains strPart.
    bool WaitForRecord(const std::string& strPart, std::chrono::milliseconds timeout);

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::vector<Callback> m_vCallbacks;
};

// A table whose 14 slots all log into CallbackLog.
EventHandlerTable RecordingTable();

}  // namespace zqtest
