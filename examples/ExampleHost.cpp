// A small host: connects one client, logs in with a password record, prints
// every callback and closes. It uses nothing of the library but its header.
//
//   zq_example_host --server 127.0.0.1 --port 4433 --user u1 --text 1=ABC --text 2=Y ...
//
// --text N=VALUE sets text #N (1 to 12) of the password login record.
// Exit status: 0 when the login result is 0, 1 otherwise.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "ZQProxyLib.h"

namespace {

std::mutex g_mtx;
std::condition_variable g_cv;
bool g_bLoginResult = false;
int g_nLoginResult = -1;
bool g_bDisconnected = false;

void Print(const char* pszWhat, const char* pszLoginID, const std::string& strRest) {
    std::lock_guard<std::mutex> lock(g_mtx);
    std::printf("[%s] %s %s\n", pszLoginID, pszWhat, strRest.c_str());
    std::fflush(stdout);
}

void ZQ_CALL OnLoginResult(const char* id, int32_t* pn, const char* pszToken) {
    Print("login result", id, std::to_string(*pn) + " token=" + pszToken);
    {
        std::lock_guard<std::mutex> lock(g_mtx);
        g_bLoginResult = true;
        g_nLoginResult = *pn;
    }
    g_cv.notify_all();
}
void ZQ_CALL OnSessionResult(const char* id, int32_t* pn) {
    Print("session result", id, std::to_string(*pn));
}
void ZQ_CALL OnTokenResult(const char* id, int32_t* pn, const char* pszToken) {
    Print("token result", id, std::to_string(*pn) + " token=" + pszToken);
}
void ZQ_CALL OnDisconnect(const char* id) {
    Print("disconnected", id, "");
    {
        std::lock_guard<std::mutex> lock(g_mtx);
        g_bDisconnected = true;
    }
    g_cv.notify_all();
}
void ZQ_CALL OnReply(const char* id, const char* code, const char* msg, const char* a,
                     const char* b, const char* c) {
    Print("reply", id, std::string(code) + " " + msg + " " + a + " " + b + " " + c);
}
void ZQ_CALL OnStockReply(const char* id, const char* code, const char* msg, const char* a,
                          const char* b, const char* c, const char* d, const char* e) {
    Print("stock reply", id,
          std::string(code) + " " + msg + " " + a + " " + b + " " + c + " " + d + " " + e);
}
void ZQ_CALL OnGoingDisconnect(const char* id, const char* pszReason) {
    Print("going disconnect", id, pszReason);
}
void ZQ_CALL OnHeartbeat(const char* id, const char* pszType, const char* pszFrame) {
    std::string strFrame;
    for (const char* p = pszFrame; *p; ++p)
        strFrame += (*p == 0x1B) ? std::string("<ESC>") : std::string(1, *p);
    Print("heartbeat", id, std::string(pszType) + " " + strFrame);
}
void ZQ_CALL OnRecord(const char* id, const char* pszType, const char* pszLine) {
    std::string strLine;
    for (const char* p = pszLine; *p; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if (u < 0x20) {
            char a[8];
            std::snprintf(a, sizeof a, "<%02X>", u);
            strLine += a;
        } else {
            strLine += *p;
        }
    }
    Print("record", id, std::string(pszType) + " " + strLine);
}
void ZQ_CALL OnRecordSwitch(const char* id, const char* pszSwitch, const char*) {
    Print("record switch", id, pszSwitch);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: zq_example_host --server S --port P --user U [--text N=VALUE]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string strServer, strPort, strUser;
    std::string astrText[12];
    bool abSet[12] = {};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string strOption = argv[i];
        const std::string strValue = argv[i + 1];
        if (strOption == "--server") {
            strServer = strValue;
        } else if (strOption == "--port") {
            strPort = strValue;
        } else if (strOption == "--user") {
            strUser = strValue;
        } else if (strOption == "--text") {
            const size_t nEq = strValue.find('=');
            const int n = nEq == std::string::npos ? 0 : std::atoi(strValue.substr(0, nEq).c_str());
            if (n < 1 || n > 12) return Usage();
            astrText[n - 1] = strValue.substr(nEq + 1);
            abSet[n - 1] = true;
        } else {
            return Usage();
        }
    }
    if (strServer.empty() || strPort.empty() || strUser.empty()) return Usage();

    EventHandlerTable stTable{};
    stTable.login_result_event_handler = OnLoginResult;
    stTable.session_result_event_handler = OnSessionResult;
    stTable.ssl_disconnect_event_handler = OnDisconnect;
    stTable.futures_reply_event_handler = OnReply;
    stTable.stock_reply_event_handler = OnStockReply;
    stTable.oversea_futures_reply_event_handler = OnReply;
    stTable.oversea_stock_reply_event_handler = OnReply;
    stTable.oversea_bond_reply_event_handler = OnReply;
    stTable.going_disconnect_event_handler = OnGoingDisconnect;
    stTable.heartbeat_event_handler = OnHeartbeat;
    stTable.record_event_handler = OnRecord;
    stTable.record_switch_result_event_handler = OnRecordSwitch;
    stTable.split_reply_event_handler = OnReply;
    stTable.token_result_event_handler = OnTokenResult;

    InitialGlobal();
    CZQClient* pClient = nullptr;
    int rc = CreateClientInstance(&stTable, &pClient, strUser.c_str());
    std::printf("CreateClientInstance: %d\n", rc);
    if (rc != 0) return 1;
    SetRecordSwitch(pClient, "1");
    rc = ProxyConnect(pClient, strServer.c_str(), strPort.c_str());
    std::printf("ProxyConnect: %d\n", rc);
    if (rc != 0) return 1;

    LoginWithPassRecord stLogin{};
    stLogin.pClient = pClient;
    for (int i = 0; i < 12; ++i) stLogin.apszText[i] = abSet[i] ? astrText[i].c_str() : nullptr;
    rc = InitializeWithPass(&stLogin);
    std::printf("InitializeWithPass: %d\n", rc);

    int nLogin = -1;
    {
        std::unique_lock<std::mutex> lock(g_mtx);
        if (rc == 0) g_cv.wait_for(lock, std::chrono::seconds(10), [] { return g_bLoginResult; });
        nLogin = g_nLoginResult;
    }
    std::printf("login result: %d, IsConnect: %d\n", nLogin, IsConnect(pClient));
    std::printf("CloseByInstance: %d\n", CloseByInstance(pClient));
    {
        std::unique_lock<std::mutex> lock(g_mtx);
        g_cv.wait_for(lock, std::chrono::seconds(10), [] { return g_bDisconnected; });
    }
    std::printf("IsConnect: %d\n", IsConnect(pClient));
    return nLogin == 0 ? 0 : 1;
}
