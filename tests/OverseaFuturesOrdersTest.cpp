// The overseas futures exports through the C interface: on clients that never
// connected, whose copy of the frame handed to the link is read back whole,
// and once over a real link.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "ZQProxyLib.h"
#include "orders/OverseaFuturesOrders.h"
#include "tests/support/OrderCalls.h"
#include "tests/support/TlsTestPeer.h"

namespace {

using zqtest::FirstDifference;
using zqtest::kIdentitySlot;
using zqtest::LayoutRow;
using zqtest::Outcome;
using zqtest::SlotByte;
using zqtest::Slots;
using Request = zqtest::OrderCall<OverseaFuturesOrderRecord>;
using Texts = Request::Texts;

// O the order, A the alteration, P the pre-order parameters.
const std::vector<LayoutRow> kLayout = {
    {1, 2, 100, "OAP"},     {2, 102, 100, "OAP"},   {3, 202, 2, "O"},       {4, 204, 10, "OAP"},
    {5, 214, 10, "OAP"},    {6, 224, 7, "OAP"},     {7, 231, 3, "OAP"},     {8, 234, 7, "OAP"},
    {9, 241, 1, "OAP"},     {10, 242, 7, "OAP"},    {11, 249, 1, "OA"},     {12, 250, 1, "O"},
    {13, 251, 1, "OA"},     {14, 252, 7, "OAP"},    {15, 259, 6, "OAP"},    {16, 265, 8, "OAP"},
    {17, 273, 1, "OAP"},    {18, 274, 1, "OAP"},    {19, 275, 7, "OAP"},    {20, 282, 6, "OAP"},
    {21, 288, 8, "OA"},     {22, 296, 1, "OA"},     {23, 297, 1, "OA"},     {24, 298, 1, "OA"},
    {25, 299, 8, "OAP"},    {26, 307, 8, "OAP"},    {27, 315, 20, "AP"},    {28, 335, 20, "AP"},
    {29, 355, 2, "OAP"},    {30, 357, 250, "OAP"},  {31, 607, 2750, "OAP"}, {32, 3357, 30, "OAP"},
    {33, 3387, 20, "OAP"},  {34, 3407, 1, "OAP"},   {35, 3408, 2, "OAP"},   {36, 3410, 15, "OAP"},
    {37, 3425, 15, "OAP"},  {38, 3440, 10, "OAP"},  {39, 3450, 15, "OP"},   {40, 3465, 15, "OP"},
    {41, 3480, 10, "OP"},   {kIdentitySlot, 3490, 50, "OAP"},               {42, 3540, 6, "OA"},
    {43, 3546, 15, "P"},    {44, 3561, 15, "P"},    {45, 3576, 10, "P"},
};

// The export (name, function, frame length, null-handle and write-failed
// codes), its letter, its type, the layout, its check order, the texts it
// always requires, and the rules before the late ones and the first late code.
const Request kOrder{{"SendOverseaFuturesOrder", SendOverseaFuturesOrder, 3796, 41, 42},
                     'O', 0x09, &kLayout,
                     Slots({{2, 2}, {1, 1}, {3, 26}, {29, 42}}),
                     Slots({{1, 11}, {13, 15}, {18, 18}, {24, 25}, {35, 36}}), 40, 0};
const Request kAlter{{"SendOverseaFuturesAlter", SendOverseaFuturesAlter, 3796, 38, 39},
                     'A', 0x09, &kLayout,
                     Slots({{2, 2}, {1, 1}, {4, 11}, {13, 38}, {42, 42}}),
                     Slots({{1, 2}, {4, 9}, {27, 27}, {35, 35}}), 37, 0};
const Request kPre{{"SendOFPreOrderParam", SendOFPreOrderParam, 3796, 35, 36},
                   'P', 0x17, &kLayout,
                   Slots({{2, 2}, {1, 1}, {4, 10}, {14, 18}, {25, 41}, {43, 45}, {19, 20}}),
                   Slots({{1, 2}, {4, 5}, {9, 9}, {35, 35}}), 34, 38};
const Request* const kCalls[] = {&kOrder, &kAlter, &kPre};

class OverseaFuturesOrders : public zqtest::OrderRequestTest<OverseaFuturesOrderRecord> {};

TEST_F(OverseaFuturesOrders, GoldenFrames) {
    // The order leaves 315-354 and 3546 onwards zero; the alteration 202-203, 250
    // and 3450-3489; the pre-order parameters 202-203, 249-251, 288-298 and
    // 3540-3545. These ranges are what tells the calls' frames apart.
    struct Zeros {
        const Request* pCall;
        std::vector<std::pair<size_t, size_t>> vRanges;  // first and last offset
    };
    const Zeros kZeros[] = {
        {&kOrder, {{315, 354}, {3546, 3795}}},
        {&kAlter, {{202, 203}, {250, 250}, {3450, 3489}, {3546, 3795}}},
        {&kPre, {{202, 203}, {249, 251}, {288, 298}, {3540, 3545}, {3586, 3795}}},
    };
    const std::string strLongIdentity =
        "0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789abcdefghij";
    for (const Zeros& z : kZeros) {
        const Request& c = *z.pCall;
        struct Case {
            const char* pszName;
            Texts t;
            std::string strIdentity;
        };
        const Case kCases[] = {
            {"every text at its width, the others over-long", c.Full(), strLongIdentity},
            {"required texts only", c.Valid(), "02:42:AC:11:00:02"},
        };
        for (const Case& k : kCases) {
            UseIdentity(k.strIdentity);
            const Outcome o = Send(c, k.t);
            zqtest::ExpectFrame(o, c.nWriteFailed, 3796, c.Frame(k.t, k.strIdentity),
                                std::string(c.pszName) + ", " + k.pszName);
            for (const auto& r : z.vRanges)
                EXPECT_EQ(o.strSent.substr(r.first, r.second - r.first + 1),
                          std::string(r.second - r.first + 1, '\0'))
                    << c.pszName << ", " << k.pszName << ", offsets " << r.first << "-" << r.second;
        }
        // The identity is cut to 50 bytes and the fields after it keep theirs.
        UseIdentity(strLongIdentity);
        const Outcome o = Send(c, c.Full());
        EXPECT_EQ(o.strSent.substr(3490, 56),
                  strLongIdentity.substr(0, 50) +
                      (c.cLetter == 'P' ? std::string(6, '\0') : std::string(6, SlotByte(42))))
            << c.pszName;
    }
}

TEST_F(OverseaFuturesOrders, RuleBoundaries) {
    for (const Request* pCall : kCalls) ExpectEveryBoundary(*pCall);
}

TEST_F(OverseaFuturesOrders, ConditionsOnTheTrimmedControlText) {
    // The order's #16 and #17 follow #3; the others' #25 and #36 follow #9.
    struct Case {
        const Request* pCall;
        const char* pszControl;
        bool bFirstRequired;
        bool bSecondRequired;
    };
    const Case kCases[] = {
        {&kOrder, "OO", true, true},  {&kOrder, "oo", false, false}, {&kOrder, "OX", false, false},
        {&kOrder, "O", false, false}, {&kOrder, " O", false, false}, {&kOrder, "O\t", false, false},
        {&kOrder, "  ", false, false},
        {&kAlter, "5", true, false},  {&kAlter, "7", false, true},   {&kAlter, "1", false, false},
        {&kAlter, " ", false, false}, {&kAlter, "\t", false, false},
        {&kPre, "5", true, false},    {&kPre, "7", false, true},     {&kPre, "1", false, false},
        {&kPre, " ", false, false},
    };
    for (const Case& k : kCases) {
        const Request& c = *k.pCall;
        const bool bOrder = &c == &kOrder;
        const int nControl = bOrder ? 3 : 9;
        const int anSlots[] = {bOrder ? 16 : 25, bOrder ? 17 : 36};
        const bool abRequired[] = {k.bFirstRequired, k.bSecondRequired};
        for (int i = 0; i < 2; ++i) {
            for (const bool bNull : {true, false}) {
                Texts t = c.Valid();
                t.Set(nControl, k.pszControl);
                for (int nSlot : anSlots) t.Set(nSlot, "x");
                if (bNull) {
                    t.SetNull(anSlots[i]);
                } else {
                    t.Set(anSlots[i], "");
                }
                const int nExpected = abRequired[i] ? c.CodeOfSlot(anSlots[i]) : c.nWriteFailed;
                EXPECT_EQ(Send(c, t).nCode, nExpected)
                    << c.pszName << ", #" << nControl << " [" << k.pszControl << "], #"
                    << anSlots[i] << (bNull ? " null" : " empty");
            }
        }
    }
    // White space around a code makes the control text too long for its own
    // rule, which runs first: only the bare codes can ever match.
    struct Padded {
        const Request* pCall;
        int nControl;
        const char* pszControl;
    };
    const Padded kPadded[] = {{&kOrder, 3, " OO"}, {&kOrder, 3, "OO\n"}, {&kAlter, 9, " 5"},
                              {&kAlter, 9, "7\t"}, {&kPre, 9, "\n5"},    {&kPre, 9, " 7 "}};
    for (const Padded& p : kPadded) {
        Texts t = p.pCall->Valid();
        t.Set(p.nControl, p.pszControl);
        EXPECT_EQ(Send(*p.pCall, t).nCode, p.pCall->CodeOfSlot(p.nControl))
            << p.pCall->pszName << " [" << p.pszControl << "]";
    }
}

TEST_F(OverseaFuturesOrders, FirstFailingRuleInCheckOrderWins) {
    struct Edit {
        int nSlot;
        int nLength;  // -1: null
    };
    struct Case {
        const Request* pCall;
        std::vector<Edit> vEdits;
        int nCode;
    };
    const Case kCases[] = {
        {&kOrder, {{1, 0}, {2, 0}}, 1},
        {&kAlter, {{1, 0}, {2, 0}}, 1},
        {&kPre, {{1, 0}, {2, 0}}, 1},
        {&kOrder, {{1, -1}, {42, 7}}, 2},
        {&kAlter, {{9, 0}, {27, 0}}, 8},
        {&kAlter, {{27, 0}, {35, -1}}, 25},
        // #19 and #20 come last in the pre-order parameters, after #45.
        {&kPre, {{19, 8}, {45, 11}}, 34},
        {&kPre, {{19, 8}, {25, 9}}, 15},
        {&kPre, {{19, 8}, {20, 7}}, 38},
        {&kPre, {{20, 7}}, 39},
        // The order checks its #19 and #20 in slot order.
        {&kOrder, {{19, 8}, {42, 7}}, 19},
    };
    for (const Case& k : kCases) {
        Texts t = k.pCall->Valid();
        std::string strEdits;
        for (const Edit& e : k.vEdits) {
            if (e.nLength < 0) {
                t.SetNull(e.nSlot);
            } else {
                t.Set(e.nSlot, std::string(static_cast<size_t>(e.nLength), 'x'));
            }
            strEdits += " #" + std::to_string(e.nSlot) + ":" + std::to_string(e.nLength);
        }
        const Outcome o = Send(*k.pCall, t);
        EXPECT_EQ(o.nCode, k.nCode) << k.pCall->pszName << strEdits;
        EXPECT_EQ(o.nSentLength, 0) << k.pCall->pszName << strEdits;
    }
}

TEST_F(OverseaFuturesOrders, CheckersGiveAValueNoExportReturns) {
    const COverseaFuturesData stData;
    struct Case {
        const Request* pCall;
        int32_t (COverseaFuturesData::*pfnCheck)(OverseaFuturesTexts) const;
        int32_t nAllPassed;
    };
    const Case kCases[] = {{&kOrder, &COverseaFuturesData::CheckOverseaFuturesOrder, 43},
                           {&kAlter, &COverseaFuturesData::CheckOverseaFuturesAlter, 40},
                           {&kPre, &COverseaFuturesData::CheckOFPreOrderParam, 37}};
    for (const Case& k : kCases) {
        const Texts t = k.pCall->Valid();
        const OverseaFuturesOrderRecord r = t.ToRecord<OverseaFuturesOrderRecord>(nullptr);
        EXPECT_EQ((stData.*k.pfnCheck)(r.apszText), k.nAllPassed) << k.pCall->pszName;
        Texts tBad = t;
        tBad.Set(20, std::string(7, 'x'));
        const OverseaFuturesOrderRecord rBad = tBad.ToRecord<OverseaFuturesOrderRecord>(nullptr);
        EXPECT_EQ((stData.*k.pfnCheck)(rBad.apszText), k.pCall->CodeOfSlot(20)) << k.pCall->pszName;
    }
}

TEST_F(OverseaFuturesOrders, NullHandleBeforeEverything) {
    Texts tLong;
    for (int nSlot = 1; nSlot <= 45; ++nSlot) tLong.Set(nSlot, std::string(3000, 'x'));
    const OverseaFuturesOrderRecord r = tLong.ToRecord<OverseaFuturesOrderRecord>(nullptr);
    for (const Request* pCall : kCalls) {
        ExpectNullHandleFirst(*pCall);
        EXPECT_EQ(pCall->pfn(&r), pCall->nNullHandle) << pCall->pszName << ", over-long texts";
    }
}

TEST_F(OverseaFuturesOrders, WriteFailsOnAClientThatIsNotConnected) {
    for (const Request* pCall : kCalls) ExpectWriteFailures(*pCall, pCall->Valid());
}

TEST_F(OverseaFuturesOrders, WrittenWholeOnAConnectedClient) {
    zqtest::TlsTestPeer peer;
    CZQClient* pClient = ConnectedClient(peer);
    for (const Request* pCall : kCalls) {
        const Texts t = pCall->Full();
        const OverseaFuturesOrderRecord r = t.ToRecord<OverseaFuturesOrderRecord>(pClient);
        EXPECT_EQ(pCall->pfn(&r), 0) << pCall->pszName;
    }
    ASSERT_TRUE(peer.WaitForFrames(4, std::chrono::seconds(5)));
    const auto vFrames = RequestFrames(peer);
    ASSERT_EQ(vFrames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Request& c = *kCalls[i];
        const std::string strExpected = c.Frame(c.Full(), m_strIdentity).substr(0, 3796);
        EXPECT_TRUE(vFrames[i] == strExpected)
            << c.pszName << ": " << FirstDifference(vFrames[i], strExpected);
    }
    EXPECT_EQ(peer.Unparsed(), "");
}

}  // namespace
