// A local proxy for trying the library: the test peer with fresh certificates.
// It answers heartbeats, answers each password login with a "000" result and a
// token, and answers each order request with a "000" reply of its family that
// echoes a few of the order's short texts. The first lines it prints tell a
// host where to connect and which CA to trust:
//   PORT=<port>
//   CAFILE=<path>
// Then one line per frame received and per answer. It prints the bytes of
// heartbeat frames only: login and order requests can carry credentials, so
// of those it names the request and prints only the texts it echoes.
// It ends after --clients N clients (default 1) have come and gone, or after
// --seconds S (default 60).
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

void AnswerOrder(zqtest::TlsTestPeer& peer, const zqtest::PeerFrame& f, const OrderAnswer& a) {
    std::string strBody(static_cast<size_t>(ReceivedBodyLength(a.uReply)), '\0');
    Put(strBody, kReplyFields[kReplyCode], "000");
    Put(strBody, kReplyFields[kReplyMessage], std::string(a.pszName) + " accepted by the test proxy");
    std::string strEchoed;
    for (size_t i = 0; i < std::size(a.anEchoedSlot) && a.anEchoedSlot[i] != 0; ++i) {
        const std::string strText = RequestText(f.strFrame, *a.pRequest, a.anEchoedSlot[i]);
        Put(strBody, kReplyFields[kReplyTextA + i], strText);
        strEchoed += " " + std::string(1, static_cast<char>('A' + i)) + "=" + Printable(strText);
    }
    peer.SendFrame(a.uReply, strBody);
    std::printf("answered with reply 0x%02X, code 000,%s\n", a.uReply, strEchoed.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int nClients = 1;
    int nSeconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string strOption = argv[i];
        if (strOption == "--clients") nClients = std::atoi(argv[i + 1]);
        else if (strOption == "--seconds") nSeconds = std::atoi(argv[i + 1]);
    }
    zqtest::TlsTestPeer peer;
    std::printf("PORT=%s\nCAFILE=%s\n", peer.PortText().c_str(),
                zqtest::TestPki::Get().CaFile().c_str());
    std::fflush(stdout);

    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    size_t nSeen = 0;
    int nToken = 0;
    while (std::chrono::steady_clock::now() < tEnd) {
        peer.WaitForFrames(nSeen + 1, std::chrono::milliseconds(100));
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
            if (pAnswer) {
                AnswerOrder(peer, f, *pAnswer);
            } else if (f.uType == kPasswordLogin) {
                std::string strBody(static_cast<size_t>(ReceivedBodyLength(kPasswordLoginResult)),
                                    '\0');
                const std::string strToken = "TOKEN" + std::to_string(++nToken);
                strBody.replace(kCodeOffset, 3, "000");
                strBody.replace(kTokenOffset, strToken.size(), strToken);
                peer.SendFrame(kPasswordLoginResult, strBody);
                std::printf("answered with result 000 and token %s\n", strToken.c_str());
            }
            std::fflush(stdout);
        }
        if (peer.ClientCount() >= nClients && peer.WaitForClientGone(std::chrono::milliseconds(0)))
            break;
    }
    std::printf("proxy done\n");
    return 0;
}
