#include "tests/support/CallbackLog.h"

namespace zqtest {

CallbackLog& CallbackLog::Get() {
    static CallbackLog* pLog = new CallbackLog;
    return *pLog;
}

void CallbackLog::Clear() {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_vCallbacks.clear();
}

void CallbackLog::Add(Callback stCallback) {
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_vCallbacks.push_back(std::move(stCallback));
    }
    m_cv.notify_all();
}

std::vector<Callback> CallbackLog::All() {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vCallbacks;
}

std::vector<Callback> CallbackLog::Of(const std::string& strSlot) {
    std::vector<Callback> v;
    for (auto& c : All())
        if (c.strSlot == strSlot) v.push_back(c);
    return v;
}

std::vector<Callback> CallbackLog::RecordsContaining(const std::string& strPart) {
    std::vector<Callback> v;
    for (auto& c : Of("record_event_handler"))
        if (c.vArgs.size() == 2 && c.vArgs[1].find(strPart) != std::string::npos) v.push_back(c);
    return v;
}

bool CallbackLog::WaitFor(const std::function<bool(const std::vector<Callback>&)>& pred,
                          std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mtx);
    return m_cv.wait_for(lock, timeout, [&] { return pred(m_vCallbacks); });
}

bool CallbackLog::WaitForSlot(const std::string& strSlot, size_t nCount,
                              std::chrono::milliseconds timeout) {
    return WaitFor(
        [&](const std::vector<Callback>& v) {
            size_t n = 0;
            for (auto& c : v) n += c.strSlot == strSlot;
            return n >= nCount;
        },
        timeout);
}

bool CallbackLog::WaitForRecord(const std::string& strPart, std::chrono::milliseconds timeout) {
    return WaitFor(
        [&](const std::vector<Callback>& v) {
            for (auto& c : v)
                if (c.strSlot == "record_event_handler" && c.vArgs.size() == 2 &&
                    c.vArgs[1].find(strPart) != std::string::npos)
                    return true;
            return false;
        },
        timeout);
}

namespace {

void Log(const char* pszSlot, const char* pszLoginID, std::vector<std::string> vArgs,
         int nResult = 0) {
    CallbackLog::Get().Add({pszSlot, pszLoginID, std::move(vArgs), nResult});
}

void ZQ_CALL OnLoginResult(const char* id, int32_t* pn, const char* token) {
    Log("login_result_event_handler", id, {token}, *pn);
}
void ZQ_CALL OnSessionResult(const char* id, int32_t* pn) {
    Log("session_result_event_handler", id, {}, *pn);
}
void ZQ_CALL OnDisconnect(const char* id) { Log("ssl_disconnect_event_handler", id, {}); }
#define ZQTEST_REPLY(name)                                                                   \
    void ZQ_CALL On_##name(const char* id, const char* a, const char* b, const char* c,     \
                           const char* d, const char* e) {                                   \
        Log(#name, id, {a, b, c, d, e});                                                     \
    }
ZQTEST_REPLY(futures_reply_event_handler)
ZQTEST_REPLY(oversea_futures_reply_event_handler)
ZQTEST_REPLY(oversea_stock_reply_event_handler)
ZQTEST_REPLY(oversea_bond_reply_event_handler)
ZQTEST_REPLY(split_reply_event_handler)
#undef ZQTEST_REPLY
void ZQ_CALL OnStockReply(const char* id, const char* a, const char* b, const char* c,
                          const char* d, const char* e, const char* f, const char* g) {
    Log("stock_reply_event_handler", id, {a, b, c, d, e, f, g});
}
void ZQ_CALL OnGoingDisconnect(const char* id, const char* reason) {
    Log("going_disconnect_event_handler", id, {reason});
}
void ZQ_CALL OnHeartbeat(const char* id, const char* type, const char* frame) {
    Log("heartbeat_event_handler", id, {type, frame});
}
void ZQ_CALL OnRecord(const char* id, const char* type, const char* line) {
    Log("record_event_handler", id, {type, line});
}
void ZQ_CALL OnRecordSwitch(const char* id, const char* sw, const char* mode) {
    Log("record_switch_result_event_handler", id, {sw, mode});
}
void ZQ_CALL OnTokenResult(const char* id, int32_t* pn, const char* token) {
    Log("token_result_event_handler", id, {token}, *pn);
}

}  // namespace

EventHandlerTable RecordingTable() {
    EventHandlerTable t{};
    t.login_result_event_handler = OnLoginResult;
    t.session_result_event_handler = OnSessionResult;
    t.ssl_disconnect_event_handler = OnDisconnect;
    t.futures_reply_event_handler = On_futures_reply_event_handler;
    t.stock_reply_event_handler = OnStockReply;
    t.oversea_futures_reply_event_handler = On_oversea_futures_reply_event_handler;
    t.oversea_stock_reply_event_handler = On_oversea_stock_reply_event_handler;
    t.oversea_bond_reply_event_handler = On_oversea_bond_reply_event_handler;
    t.going_disconnect_event_handler = OnGoingDisconnect;
    t.heartbeat_event_handler = OnHeartbeat;
    t.record_event_handler = OnRecord;
    t.record_switch_result_event_handler = OnRecordSwitch;
    t.split_reply_event_handler = On_split_reply_event_handler;
    t.token_result_event_handler = OnTokenResult;
    return t;
}

}  // namespace zqtest
