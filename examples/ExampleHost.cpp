// A small host: connects one client, logs in with a password record, sends one
// order of each family, prints each call with its result and every callback,
// and closes. It uses nothing of the library but its header.
//
//   zq_example_host --server 127.0.0.1 --port 4433 --user u1 --text 1=ABC --text 2=Y ...
//
// --text N=VALUE sets text #N (1 to 12) of the password login record.
// --records turns the record switch on, so that the trace records of every
// frame sent and received are printed too; without it only the records that
// pass a switched-off switch (events such as a close) are.
// Exit status: 0 when the login result is 0, every order was written and a
// reply came back for each; 1 otherwise.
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
int g_nReplies = 0;

void Print(const char* pszWhat, const char* pszLoginID, const std::string& strRest) {
    std::lock_guard<std::mutex> lock(g_mtx);
    std::printf("[%s] %s %s\n", pszLoginID, pszWhat, strRest.c_str());
    std::fflush(stdout);
}

// Prints a call of the library and its result, and passes the result on.
int Called(const char* pszCall, int rc) {
    std::printf("%s: %d\n", pszCall, rc);
    std::fflush(stdout);
    return rc;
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
    // Notified under the lock: main returns, and g_cv is destroyed, as soon as
    // it sees the flag.
    std::lock_guard<std::mutex> lock(g_mtx);
    g_bDisconnected = true;
    g_cv.notify_all();
}
void PrintReply(const char* pszWhat, const char* id, const std::string& strTexts) {
    Print(pszWhat, id, strTexts);
    {
        std::lock_guard<std::mutex> lock(g_mtx);
        ++g_nReplies;
    }
    g_cv.notify_all();
}
std::string ReplyTexts(const char* code, const char* msg, const char* a, const char* b,
                       const char* c) {
    return std::string("code=") + code + " message=\"" + msg + "\" A=" + a + " B=" + b +
           " C=" + c;
}
void ZQ_CALL OnStockReply(const char* id, const char* code, const char* msg, const char* a,
                          const char* b, const char* c, const char* d, const char* e) {
    PrintReply("stock reply", id,
               ReplyTexts(code, msg, a, b, c) + " D=" + d + " E=" + e);
}
void ZQ_CALL OnFuturesReply(const char* id, const char* code, const char* msg, const char* a,
                            const char* b, const char* c) {
    PrintReply("futures and options reply", id, ReplyTexts(code, msg, a, b, c));
}
void ZQ_CALL OnOverseaStockReply(const char* id, const char* code, const char* msg,
                                 const char* a, const char* b, const char* c) {
    PrintReply("overseas stock reply", id, ReplyTexts(code, msg, a, b, c));
}
void ZQ_CALL OnOverseaFuturesReply(const char* id, const char* code, const char* msg,
                                   const char* a, const char* b, const char* c) {
    PrintReply("overseas futures reply", id, ReplyTexts(code, msg, a, b, c));
}
void ZQ_CALL OnOverseaBondReply(const char* id, const char* code, const char* msg,
                                const char* a, const char* b, const char* c) {
    PrintReply("overseas bond reply", id, ReplyTexts(code, msg, a, b, c));
}
void ZQ_CALL OnSplitReply(const char* id, const char* code, const char* msg, const char* a,
                          const char* b, const char* c) {
    PrintReply("split reply", id, ReplyTexts(code, msg, a, b, c));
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

// One sample order per family: text #slot and its value. The library checks
// each text's presence and length, and compares a few of them with codes
// (the header lists the rules of each call); it gives the texts no other
// meaning, and neither do these values.
struct SampleText {
    int nSlot;
    const char* pszText;
};

const SampleText kStockSample[] = {
    {1, "STOCK-1"},   {2, "STOCK-2"},   {3, "STOCK-3"},   {4, "STOCK-4"},   {5, "2330"},
    {6, "STOCK-6"},   {7, "000100"},    {8, "B"},         {9, "0"},         {10, "R"},
    {11, "0"},        {12, "20261230"}, {13, "100.5"},    {14, "1"},        {17, "01"},
};
// #3 is not "TO", so #12 and #14 may stay empty.
const SampleText kFuturesSample[] = {
    {1, "FUT-1"},     {2, "FUT-2"},     {3, "FO"},        {4, "FUT-4"},     {5, "FUT-5"},
    {6, "FUT-6"},     {7, "TXF"},       {8, "202701"},    {10, "B"},        {11, "0"},
    {13, "1"},        {15, "L"},        {21, "20261230"}, {22, "1"},        {23, "17250"},
    {32, "01"},
};
// #9 "01" makes #3 required, and #3 "OS" makes #8, #13, #14 and #15 required.
const SampleText kOverseaStockSample[] = {
    {1, "OSTK-1"},  {2, "OSTK-2"},  {3, "OS"},      {4, "OSTK-4"},  {5, "OSTK-5"},
    {6, "OS-6"},    {7, "AAPL"},    {8, "B"},       {9, "01"},      {10, "US"},
    {11, "10"},     {13, "190.25"}, {14, "0"},      {15, "0"},      {24, "01"},
};
// #3 is not "OO", so #16 and #17 may stay empty.
const SampleText kOverseaFuturesSample[] = {
    {1, "OFUT-1"},    {2, "OFUT-2"},    {3, "OF"},        {4, "OFUT-4"},    {5, "OFUT-5"},
    {6, "OFUT-6"},    {7, "CME"},       {8, "ES"},        {9, "1"},         {10, "202703"},
    {11, "B"},        {13, "0"},        {14, "5000"},     {15, "0"},        {18, "1"},
    {24, "0"},        {25, "20261230"}, {35, "01"},       {36, "1"},
};
// The conditions of the overseas stock order, without its #12.
const SampleText kOverseaBondSample[] = {
    {1, "BOND-1"},  {2, "BOND-2"},  {3, "OS"},      {4, "BOND-4"},  {5, "BOND-5"},
    {6, "BD-6"},    {7, "US91282"}, {8, "B"},       {9, "01"},      {10, "US"},
    {11, "10000"},  {13, "99.5"},   {14, "0"},      {15, "0"},      {24, "01"},
};
const SampleText kSplitSample[] = {
    {1, "SPLIT-1"},   {2, "SPLIT-2"},   {3, "S"},         {4, "SPLIT-4"},   {5, "SPLIT-5"},
    {6, "SPLIT-6"},   {8, "2330"},      {10, "B"},        {11, "010"},      {12, "1000"},
    {13, "0"},        {14, "R"},        {15, "0"},        {16, "0"},        {17, "1"},
    {18, "20261230"}, {19, "20261230"}, {20, "100.5"},    {22, "01"},       {23, "10"},
};

// A request record of the client and the sample's texts; the texts it does not
// name stay null.
template <class Record, size_t N>
Record MakeRecord(CZQClient* pClient, const SampleText (&aSample)[N]) {
    Record stRecord{};
    stRecord.pClient = pClient;
    for (const SampleText& t : aSample) stRecord.apszText[t.nSlot - 1] = t.pszText;
    return stRecord;
}

// Sends the six orders; returns how many were written.
int SendSampleOrders(CZQClient* pClient) {
    int nWritten = 0;
    auto Report = [&nWritten](const char* pszExport, int rc) {
        if (Called(pszExport, rc) == 0) ++nWritten;
    };
    const auto stStock = MakeRecord<StockOrderRecord>(pClient, kStockSample);
    Report("SendStockOrder", SendStockOrder(&stStock));
    const auto stFutures = MakeRecord<FuturesOrderRecord>(pClient, kFuturesSample);
    Report("SendFuturesOptionOrder", SendFuturesOptionOrder(&stFutures));
    const auto stOverseaStock = MakeRecord<OverseaStockOrderRecord>(pClient, kOverseaStockSample);
    Report("SendOverseaStockOrder", SendOverseaStockOrder(&stOverseaStock));
    const auto stOverseaFutures =
        MakeRecord<OverseaFuturesOrderRecord>(pClient, kOverseaFuturesSample);
    Report("SendOverseaFuturesOrder", SendOverseaFuturesOrder(&stOverseaFutures));
    const auto stOverseaBond = MakeRecord<OverseaBondOrderRecord>(pClient, kOverseaBondSample);
    Report("SendOverseaBondOrder", SendOverseaBondOrder(&stOverseaBond));
    const auto stSplit = MakeRecord<SplitOrderRecord>(pClient, kSplitSample);
    Report("SendSplitOrder", SendSplitOrder(&stSplit));
    return nWritten;
}
constexpr int kOrderFamilies = 6;

int Usage() {
    std::fprintf(stderr, "usage: zq_example_host --server S --port P --user U [--records]"
                         " [--text N=VALUE]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string strServer, strPort, strUser;
    std::string astrText[12];
    bool abSet[12] = {};
    bool bRecords = false;
    for (int i = 1; i < argc; ++i) {
        const std::string strOption = argv[i];
        if (strOption == "--records") {
            bRecords = true;
            continue;
        }
        if (i + 1 >= argc) return Usage();
        const std::string strValue = argv[++i];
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
    stTable.futures_reply_event_handler = OnFuturesReply;
    stTable.stock_reply_event_handler = OnStockReply;
    stTable.oversea_futures_reply_event_handler = OnOverseaFuturesReply;
    stTable.oversea_stock_reply_event_handler = OnOverseaStockReply;
    stTable.oversea_bond_reply_event_handler = OnOverseaBondReply;
    stTable.going_disconnect_event_handler = OnGoingDisconnect;
    stTable.heartbeat_event_handler = OnHeartbeat;
    stTable.record_event_handler = OnRecord;
    stTable.record_switch_result_event_handler = OnRecordSwitch;
    stTable.split_reply_event_handler = OnSplitReply;
    stTable.token_result_event_handler = OnTokenResult;

    InitialGlobal();
    std::printf("InitialGlobal\n");
    CZQClient* pClient = nullptr;
    if (Called("CreateClientInstance", CreateClientInstance(&stTable, &pClient, strUser.c_str())) != 0)
        return 1;
    // A new client's switch is off.
    if (bRecords) Called("SetRecordSwitch", SetRecordSwitch(pClient, "1"));
    if (Called("ProxyConnect", ProxyConnect(pClient, strServer.c_str(), strPort.c_str())) != 0)
        return 1;

    LoginWithPassRecord stLogin{};
    stLogin.pClient = pClient;
    for (int i = 0; i < 12; ++i) stLogin.apszText[i] = abSet[i] ? astrText[i].c_str() : nullptr;
    const int rc = Called("InitializeWithPass", InitializeWithPass(&stLogin));

    int nLogin = -1;
    {
        std::unique_lock<std::mutex> lock(g_mtx);
        if (rc == 0)
            g_cv.wait_for(lock, std::chrono::seconds(10),
                          [] { return g_bLoginResult || g_bDisconnected; });
        nLogin = g_nLoginResult;
    }
    std::printf("login result: %d\n", nLogin);
    Called("IsConnect", IsConnect(pClient));

    // Each export returns once its frame is written; the replies come later, on
    // the client's dispatcher thread, unless the link is lost first (a silent
    // proxy is found out after three heartbeat periods, about 15 seconds).
    int nWritten = 0;
    int nReplies = 0;
    if (nLogin == 0) {
        nWritten = SendSampleOrders(pClient);
        std::unique_lock<std::mutex> lock(g_mtx);
        g_cv.wait_for(lock, std::chrono::seconds(30),
                      [nWritten] { return g_nReplies >= nWritten || g_bDisconnected; });
        nReplies = g_nReplies;
    }
    std::printf("orders written: %d of %d, replies: %d\n", nWritten, kOrderFamilies, nReplies);

    Called("CloseByInstance", CloseByInstance(pClient));
    {
        std::unique_lock<std::mutex> lock(g_mtx);
        g_cv.wait_for(lock, std::chrono::seconds(10), [] { return g_bDisconnected; });
    }
    Called("IsConnect", IsConnect(pClient));
    return nLogin == 0 && nWritten == kOrderFamilies && nReplies == kOrderFamilies ? 0 : 1;
}
