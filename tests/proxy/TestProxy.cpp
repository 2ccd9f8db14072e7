// A local proxy for trying the library: the test peer with fresh certificates.
// It answers heartbeats, answers each password login with a "000" result and a
// token, and answers each order request with a "000" reply of its family that
// echoes a few of the order's short texts. Options make it fail in the ways a
// host must handle (--help lists them). The first lines it prints tell a host
// where to connect and which CA to trust:
//   PORT=<port>
//   CAFILE=<path>
// Then one line per frame received and per answer. It prints the bytes of
// heartbeat frames only: login and order requests can carry credentials, so
// of those it names the request and prints only the texts it echoes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "orders/FuturesOrders.h"
#include "orders/OverseaBondOrders.h"
#include "orders/OverseaFuturesOrders.h"
#include "orders/OverseaStockOrders.h"
#include "orders/SplitOrders.h"
#include "orders/StockOrders.h"
#include "protocol/FrameTypes.h"
#include "protocol/ReplyFrames.h"
#include "tests/support/TlsTestPeer.h"

namespace {

constexpr unsigned char kPasswordLogin = 0x20;
constexpr unsigned char kPasswordLoginResult = 0x21;
constexpr unsigned char kGoingDisconnect = 0x32;
constexpr int kHeartbeatLength = 6;

// The request texts that fill a reply's texts A, B, C and, in the stock
// replies, D and E: short texts every request of the family carries (its
// 100-byte and long texts are left alone). 0: the reply text stays empty.
struct OrderAnswer {
    const RequestTables* pRequest;  // its type, and where its texts lie
    const char* pszName;
    unsigned char uReply;
    int anEchoedSlot[std::size(kReplyFields) - 2];
};

constexpr OrderAnswer kOrderAnswers[] = {
    {&kStockOrder, "stock order", 0x02, {3, 4, 6, 8, 12}},
    {&kStockAlter, "stock alteration", 0x04, {3, 4, 6, 8, 12}},
    {&kPreAlterStock, "stock pre-alteration", 0x04, {3, 4, 6, 8, 12}},
    {&kFuturesOptionOrder, "futures or options order", 0x06, {4, 5, 6}},
    {&kFuturesOptionAlter, "futures or options alteration", 0x08, {4, 5, 6}},
    {&kPreAlterFutures, "futures pre-alteration", 0x08, {4, 5, 6}},
    {&kOverseaStockOrder, "overseas stock order", 0x12, {4, 5, 6}},
    {&kOSPreOrderParam, "overseas stock pre-order parameters", 0x12, {4, 5, 6}},
    {&kOverseaFuturesOrder, "overseas futures order or alteration", 0x10, {4, 5, 6}},
    {&kOFPreOrderParam, "overseas futures pre-order parameters", 0x10, {4, 5, 6}},
    {&kOverseaBondOrder, "overseas bond order", 0x14, {4, 5, 6}},
    {&kSplitOrder, "split order", 0x51, {4, 5, 6}},
};

const OrderAnswer* AnswerFor(unsigned char uType) {
    for (const OrderAnswer& a : kOrderAnswers)
        if (a.pRequest->uType == uType) return &a;
    return nullptr;
}

// The text of a request slot as the frame carries it: its field, cut at the
// first zero byte.
std::string RequestText(const std::string& strFrame, const RequestTables& t, int nSlot) {
    for (const FieldCopy& f : t.fields) {
        if (f.nSlot != nSlot) continue;
        if (strFrame.size() < static_cast<size_t>(f.nOffset + f.nWidth)) return {};
        const char* p = strFrame.data() + f.nOffset;
        return std::string(p, strnlen(p, f.nWidth));
    }
    return {};
}

void Put(std::string& strBody, const ReplyField& f, const std::string& strText) {
    strBody.replace(f.nOffset, std::min(strText.size(), f.nWidth), strText, 0, f.nWidth);
}

std::string Printable(const std::string& strFrame) {
    std::string strOut;
    for (unsigned char u : strFrame) {
        if (u >= 0x20 && u < 0x7F) {
            strOut += static_cast<char>(u);
        } else if (u != 0) {
            char a[8];
            std::snprintf(a, sizeof a, "<%02X>", u);
            strOut += a;
        }
    }
    return strOut;
}

// The answers go to the client that sent the frame: a frame handled after its
// client has gone is answered to nobody, not to the next client.
void AnswerOrder(zqtest::TlsTestPeer& peer, const zqtest::PeerFrame& f, const OrderAnswer& a,
                 const std::string& strCode) {
    std::string strBody(static_cast<size_t>(ReceivedBodyLength(a.uReply)), '\0');
    Put(strBody, kReplyFields[kReplyCode], strCode);
    Put(strBody, kReplyFields[kReplyMessage],
        std::string(a.pszName) + (strCode == "000" ? " accepted" : " refused") + " by the test proxy");
    std::string strEchoed;
    for (size_t i = 0; i < std::size(a.anEchoedSlot) && a.anEchoedSlot[i] != 0; ++i) {
        const std::string strText = RequestText(f.strFrame, *a.pRequest, a.anEchoedSlot[i]);
        Put(strBody, kReplyFields[kReplyTextA + i], strText);
        strEchoed += " " + std::string(1, static_cast<char>('A' + i)) + "=" + Printable(strText);
    }
    if (!peer.SendFrame(a.uReply, strBody, f.nClient)) {
        std::printf("not answered: the client has gone\n");
        return;
    }
    std::printf("answered with reply 0x%02X, code %s,%s\n", a.uReply, strCode.c_str(),
                strEchoed.c_str());
}

// What the proxy does; the defaults answer everything with success.
struct Settings {
    int nClients = 1;
    int nSeconds = 60;
    std::string strLoginCode = "000";
    std::string strOrderCode = "000";
    bool bSilentAfterLogin = false;
    int nResetAfter = 0;  // 0: never
    std::string strGoingDisconnect;  // the reason byte; empty: no notice
};

struct Option {
    const char* pszName;
    const char* pszValue;  // null for an option without a value
    const char* pszHelp;
    void (*pfnSet)(Settings&, const char*);
};

const Option kOptions[] = {
    {"--clients", "N", "end once N clients have come and gone (default 1)",
     [](Settings& s, const char* v) { s.nClients = std::atoi(v); }},
    {"--seconds", "S", "end after S seconds in any case (default 60)",
     [](Settings& s, const char* v) { s.nSeconds = std::atoi(v); }},
    {"--login-result", "CODE",
     "answer each password login with CODE, at most 4 characters\n"
     "                         (default 000: logged in)",
     [](Settings& s, const char* v) { s.strLoginCode = v; }},
    {"--order-code", "CODE", "answer each order with a reply of code CODE (default 000)",
     [](Settings& s, const char* v) { s.strOrderCode = v; }},
    {"--silent-after-login", nullptr,
     "after answering the first login, answer nothing more,\n"
     "                         heartbeats included: the host detects the loss in\n"
     "                         about 15 s",
     [](Settings& s, const char*) { s.bSilentAfterLogin = true; }},
    {"--reset-after", "N",
     "reset the connection (TCP RST) at the Nth frame of the\n"
     "                         run, heartbeats counted",
     [](Settings& s, const char* v) { s.nResetAfter = std::atoi(v); }},
    {"--going-disconnect", "R",
     "after answering the first login, send a\n"
     "                         going-disconnect notice with reason byte R, answer\n"
     "                         nothing more and close the link half a second later",
     [](Settings& s, const char* v) { s.strGoingDisconnect = v; }},
    {"--help", nullptr, "print this and end", nullptr},
};

void Usage(std::FILE* pOut) {
    std::fprintf(pOut, "usage: zq_test_proxy [option]...\n");
    for (const Option& o : kOptions) {
        const std::string strName =
            std::string(o.pszName) + (o.pszValue ? std::string(" ") + o.pszValue : "");
        std::fprintf(pOut, "  %-22s %s\n", strName.c_str(), o.pszHelp);
    }
    std::fprintf(pOut,
                 "\nIt serves one client at a time: a client that connects while another\n"
                 "is served waits in its TLS handshake until that one has gone (the\n"
                 "library gives up after 5 s). --silent-after-login and --going-disconnect\n"
                 "last the whole run: once set off, they leave every later client\n"
                 "unanswered too. --reset-after fires once in the run, not once per client.\n");
}

// -1: go on; otherwise the exit status.
int ParseOptions(int argc, char** argv, Settings& stSettings) {
    for (int i = 1; i < argc; ++i) {
        const Option* pOption = nullptr;
        for (const Option& o : kOptions)
            if (std::strcmp(argv[i], o.pszName) == 0) pOption = &o;
        if (pOption == nullptr || (pOption->pszValue && i + 1 >= argc)) {
            std::fprintf(stderr, "zq_test_proxy: %s: %s\n", argv[i],
                         pOption ? "needs a value" : "unknown option");
            Usage(stderr);
            return 2;
        }
        if (pOption->pfnSet == nullptr) {
            Usage(stdout);
            return 0;
        }
        pOption->pfnSet(stSettings, pOption->pszValue ? argv[++i] : nullptr);
    }
    if (stSettings.strLoginCode.size() > kCodeWidth || stSettings.strOrderCode.size() > kCodeWidth ||
        stSettings.strGoingDisconnect.size() > 1) {
        std::fprintf(stderr, "zq_test_proxy: a code has at most %zu characters, a reason one\n",
                     kCodeWidth);
        return 2;
    }
    return -1;
}

// False when the client that sent the login has gone.
bool AnswerLogin(zqtest::TlsTestPeer& peer, const zqtest::PeerFrame& f, const std::string& strCode,
                 int nToken) {
    std::string strBody(static_cast<size_t>(ReceivedBodyLength(kPasswordLoginResult)), '\0');
    const std::string strToken = "TOKEN" + std::to_string(nToken);
    strBody.replace(kCodeOffset, strCode.size(), strCode);
    strBody.replace(kTokenOffset, strToken.size(), strToken);
    if (!peer.SendFrame(kPasswordLoginResult, strBody, f.nClient)) {
        std::printf("not answered: the client has gone\n");
        return false;
    }
    std::printf("answered with result %s and token %s\n", strCode.c_str(), strToken.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Settings stSettings;
    if (const int nExit = ParseOptions(argc, argv, stSettings); nExit >= 0) return nExit;
    // A reply right after another must not wait for the host's delayed
    // acknowledgement.
    zqtest::PeerOptions stPeerOptions;
    stPeerOptions.bNoDelay = true;
    zqtest::TlsTestPeer peer(stPeerOptions);
    std::printf("PORT=%s\nCAFILE=%s\n", peer.PortText().c_str(),
                zqtest::TestPki::Get().CaFile().c_str());
    std::fflush(stdout);

    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(stSettings.nSeconds);
    size_t nSeen = 0;
    int nToken = 0;
    bool bSilent = false;  // answers nothing more, for the rest of the run
    std::chrono::steady_clock::time_point tCloseAt{};  // set: close the link then
    int nCloseClient = 0;                              // ... of this client
    for (bool bLast = false; !bLast && std::chrono::steady_clock::now() < tEnd;) {
        // The peer keeps a client's frames before it lets the client go, so
        // once the last client has gone one more round handles all it sent.
        bLast = peer.ClientCount() >= stSettings.nClients &&
                peer.WaitForClientGone(std::chrono::milliseconds(0));
        if (!bLast) peer.WaitForFrames(nSeen + 1, std::chrono::milliseconds(100));
        const auto vFrames = peer.Frames();
        for (; nSeen < vFrames.size(); ++nSeen) {
            const auto& f = vFrames[nSeen];
            const OrderAnswer* pAnswer = AnswerFor(f.uType);
            std::string strWhat = "(not answered)";
            if (pAnswer) strWhat = std::string("(") + pAnswer->pszName + ")";
            else if (f.uType == kPasswordLogin) strWhat = "(password login)";
            else if (f.strFrame.size() <= kHeartbeatLength) strWhat = Printable(f.strFrame);
            std::printf("received type 0x%02X, %zu bytes: %s\n", f.uType, f.strFrame.size(),
                        strWhat.c_str());
            if (bSilent) {
                // nothing
            } else if (pAnswer) {
                AnswerOrder(peer, f, *pAnswer, stSettings.strOrderCode);
            } else if (f.uType == kPasswordLogin &&
                       AnswerLogin(peer, f, stSettings.strLoginCode, ++nToken)) {
                if (stSettings.bSilentAfterLogin) {
                    peer.GoSilent();
                    bSilent = true;
                    std::printf("silent from now on\n");
                }
                if (!stSettings.strGoingDisconnect.empty()) {
                    peer.SendFrame(kGoingDisconnect, stSettings.strGoingDisconnect, f.nClient);
                    peer.GoSilent();
                    bSilent = true;
                    tCloseAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                    nCloseClient = f.nClient;
                    std::printf("sent a going-disconnect notice, reason %s; silent from now on\n",
                                stSettings.strGoingDisconnect.c_str());
                }
            }
            if (stSettings.nResetAfter > 0 && nSeen + 1 == static_cast<size_t>(stSettings.nResetAfter)) {
                if (peer.Reset(f.nClient))
                    std::printf("reset the connection after %d frames\n", stSettings.nResetAfter);
                else
                    std::printf("not reset after %d frames: the client has gone\n",
                                stSettings.nResetAfter);
            }
            std::fflush(stdout);
        }
        if (tCloseAt != std::chrono::steady_clock::time_point{} &&
            std::chrono::steady_clock::now() >= tCloseAt) {
            peer.Close(nCloseClient);
            tCloseAt = {};
            std::printf("closed the link\n");
            std::fflush(stdout);
        }
    }
    std::printf("proxy done\n");
    return 0;
}
