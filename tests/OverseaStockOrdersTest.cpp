// The overseas stock order and its pre-order parameters through the C
// interface, on clients without a link.
#include <gtest/gtest.h>

#include <string>

#include "ZQProxyLib.h"
#include "orders/OverseaStockOrders.h"
#include "tests/support/OverseaOrderCases.h"
#include "tests/support/RequestCalls.h"

namespace {

using zqtest::Expected;
using zqtest::ExpectFrame;
using zqtest::IdentityField;
using zqtest::Outcome;
using zqtest::RuleCase;

using StockTexts = zqtest::Texts<25>;

// Results on a client that never connected: every rule passed, the write failed.
constexpr int kOrderWritten = 27;
constexpr int kPreOrderWritten = 18;

class OverseaStockOrders : public zqtest::RequestTest {
protected:
    Outcome Order(const StockTexts& t, int nStatus = 0) {
        return Call(SendOverseaStockOrder, t, nStatus);
    }
    Outcome PreOrder(const StockTexts& t, int nStatus = 0) {
        return Call(SendOSPreOrderParam, t, nStatus);
    }
};

// Every rule of both calls passes: #3 "C", #9 "I", #10 "J" hold no code.
StockTexts Letters() { return zqtest::LetterTexts<25>(); }

// Every text at its field's width, with a letter of its own: 'a' for #1 ...
StockTexts FullWidth() {
    const size_t kWidths[] = {100, 100, 2,  10, 10, 4,  7,    1,   2, 2, 10, 1, 15,
                              15,  15,  20, 20, 2,  1,  30, 20, 2750, 250, 2, 6};
    return zqtest::WidthTexts(kWidths);
}

TEST_F(OverseaStockOrders, OrderGoldenFrames) {
    // Control texts go out as given, not trimmed; null optional texts leave
    // their fields zero.
    StockTexts tSparse = Letters();
    tSparse.Set(3, " \t");
    tSparse.Set(9, " 3");
    for (int nSlot : {8, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 25}) tSparse.SetNull(nSlot);
    StockTexts tEmpty = tSparse;
    for (int nSlot : {8, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 25}) tEmpty.Set(nSlot, "");

    const std::string strFull =
        Expected().Put("\x1B\x11").Fill('a', 100).Fill('b', 100).Fill('c', 2).Fill('d', 10)
            .Fill('e', 10).Fill('f', 4).Fill('g', 7).Fill('h', 1).Fill('i', 2).Fill('j', 2)
            .Fill('k', 10).Fill('l', 1).Fill('m', 15).Fill('n', 15).Fill('o', 15).Fill('p', 20)
            .Fill('q', 20).Fill('r', 2).Fill('s', 1).Fill('t', 30).Fill('u', 20).Fill('v', 2750)
            .Fill('w', 250).Put(IdentityField()).Fill('x', 2).Fill('y', 6).Fill('\0', 250)
            .Frame(3697);
    const std::string strSparse =
        Expected().Put("\x1B\x11").Text("A", 100).Text("B", 100).Text(" \t", 2).Text("D", 10)
            .Text("E", 10).Text("F", 4).Text("G", 7).Text("", 1).Text(" 3", 2).Text("J", 2)
            .Text("K", 10).Text("", 1).Text("", 45).Text("P", 20).Text("Q", 20).Text("", 2)
            .Text("", 1).Text("", 30).Text("", 20).Text("", 2750).Text("", 250)
            .Put(IdentityField()).Text("X", 2).Text("", 6).Fill('\0', 250).Frame(3697);
    ExpectFrame(Order(FullWidth()), kOrderWritten, 3697, strFull, "every text at its width");
    ExpectFrame(Order(tSparse), kOrderWritten, 3697, strSparse, "null optional texts");
    ExpectFrame(Order(tEmpty), kOrderWritten, 3697, strSparse, "empty optional texts");
}

TEST_F(OverseaStockOrders, PreOrderParamGoldenFrames) {
    // The order's other texts are not read, even when too long for any rule.
    StockTexts tIgnored = FullWidth();
    for (int nSlot : {3, 8, 9, 11, 12, 13, 14, 15, 25}) tIgnored.Set(nSlot, std::string(3000, 'Z'));
    StockTexts tNulls = Letters();
    for (int nSlot : {3, 8, 9, 11, 12, 13, 14, 15, 25, 10, 16, 17, 18, 19, 20, 21, 22, 23})
        tNulls.SetNull(nSlot);
    StockTexts tEmpty = Letters();
    for (int nSlot : {3, 8, 9, 11, 12, 13, 14, 15, 25, 10, 16, 17, 18, 19, 20, 21, 22, 23})
        tEmpty.Set(nSlot, "");

    const std::string strFull =
        Expected().Put("\x1B\x18").Fill('a', 100).Fill('b', 100).Fill('\0', 2).Fill('d', 10)
            .Fill('e', 10).Fill('f', 4).Fill('g', 7).Fill('\0', 3).Fill('j', 2).Fill('\0', 56)
            .Fill('p', 20).Fill('q', 20).Fill('r', 2).Fill('s', 1).Fill('t', 30).Fill('u', 20)
            .Fill('v', 2750).Fill('w', 250).Put(IdentityField()).Fill('x', 2).Fill('\0', 256)
            .Frame(3697);
    const std::string strSparse =
        Expected().Put("\x1B\x18").Text("A", 100).Text("B", 100).Text("", 2).Text("D", 10)
            .Text("E", 10).Text("F", 4).Text("G", 7).Text("", 3 + 2 + 56 + 40 + 3 + 50 + 2750 + 250)
            .Put(IdentityField()).Text("X", 2).Fill('\0', 256).Frame(3697);
    ExpectFrame(PreOrder(FullWidth()), kPreOrderWritten, 3697, strFull, "every text at its width");
    ExpectFrame(PreOrder(tIgnored), kPreOrderWritten, 3697, strFull, "texts it does not read");
    ExpectFrame(PreOrder(tNulls), kPreOrderWritten, 3697, strSparse, "only the required texts");
    ExpectFrame(PreOrder(tEmpty), kPreOrderWritten, 3697, strSparse, "the others empty");
}

TEST_F(OverseaStockOrders, OrderRuleBoundaries) {
    auto send = [this](const StockTexts& t) { return Order(t); };
    const RuleCase kRules[] = {
        {2, 100, 1},          {1, 100, 2},          {4, 10, 4},           {5, 10, 5},
        {6, 4, 6},            {7, 7, 7},            {9, 2, 9},            {10, 2, 10},
        {11, 10, 11},         {18, 2, 18, false},   {19, 1, 19, false},   {20, 30, 20, false},
        {21, 20, 21, false},  {22, 2750, 22, false}, {23, 250, 23, false}, {24, 2, 24},
        {25, 6, 25, false},
    };
    for (const auto& r : kRules) zqtest::ExpectRuleBoundaries(r, Letters(), kOrderWritten, send);

    // The conditional rules, with their conditions holding and not.
    StockTexts tOS = Letters();  // #3 "OS", #9 "02", #10 "US"
    tOS.Set(3, "OS");
    tOS.Set(9, "02");
    tOS.Set(10, "US");
    StockTexts tBlank = Letters();  // #3 given but empty, #9 no code
    tBlank.Set(3, "");
    tBlank.Set(9, "03");
    struct Base {
        const char* pszName;
        StockTexts t;
        bool b3, b8, b12, b13To15, b16And17;  // which rules are required
    };
    const Base kBases[] = {
        {"#3 OS, #9 02, #10 US", tOS, true, true, true, true, false},
        {"#3 blank, #9 03", tBlank, false, false, false, false, true},
        {"#3 C, #9 I, #10 J", Letters(), false, false, false, false, false},
    };
    for (const auto& b : kBases) {
        SCOPED_TRACE(b.pszName);
        const RuleCase kConditional[] = {
            {3, 2, 3, b.b3},         {8, 1, 8, b.b8},         {12, 1, 12, b.b12},
            {13, 15, 13, b.b13To15}, {14, 15, 14, b.b13To15}, {15, 15, 15, b.b13To15},
            {16, 20, 16, b.b16And17}, {17, 20, 17, b.b16And17},
        };
        for (const auto& r : kConditional)
            zqtest::ExpectRuleBoundaries(r, b.t, kOrderWritten, send);
    }
}

TEST_F(OverseaStockOrders, PreOrderParamRuleBoundaries) {
    auto send = [this](const StockTexts& t) { return PreOrder(t); };
    const RuleCase kRules[] = {
        {2, 100, 1},         {1, 100, 2},          {4, 10, 3},          {5, 10, 4},
        {6, 4, 5},           {7, 7, 6},            {10, 2, 7, false},   {16, 20, 8, false},
        {17, 20, 9, false},  {18, 2, 10, false},   {19, 1, 11, false},  {20, 30, 12, false},
        {21, 20, 13, false}, {22, 2750, 14, false}, {23, 250, 15, false}, {24, 2, 16},
    };
    for (const auto& r : kRules)
        zqtest::ExpectRuleBoundaries(r, Letters(), kPreOrderWritten, send);
    // None of the order's conditions applies: #3 blank asks nothing of #16.
    StockTexts t = Letters();
    t.Set(3, "");
    t.Set(16, "");
    t.SetNull(17);
    EXPECT_EQ(PreOrder(t).nCode, kPreOrderWritten);
    t.Set(1, "");
    t.Set(2, "");
    EXPECT_EQ(PreOrder(t).nCode, 1);
}

// The order's code of the rule on a slot.
int OrderCode(int nSlot) { return nSlot == 1 ? 2 : nSlot == 2 ? 1 : nSlot; }

TEST_F(OverseaStockOrders, OrderConditions) {
    for (const auto& c : zqtest::SharedOverseaOrderCases()) {
        const Outcome o = Order(zqtest::Apply(Letters(), c.vSet));
        EXPECT_EQ(o.nCode, c.nFailingSlot == 0 ? kOrderWritten : OrderCode(c.nFailingSlot))
            << zqtest::Describe(c.vSet);
    }
    // #12, required only while #3 is "OS", #9 "02" and #10 "US".
    const zqtest::SlotCase kCases[] = {
        {{{3, "OS"}, {9, "02"}, {10, "US"}, {12, ""}}, 12},
        {{{3, "OS"}, {9, "02"}, {10, "US"}, {12, nullptr}}, 12},
        {{{3, "OS"}, {9, "02"}, {10, "us"}, {12, ""}}, 0},
        {{{3, "OS"}, {9, "02"}, {10, "UK"}, {12, ""}}, 0},
        {{{3, "OS"}, {9, "01"}, {10, "US"}, {12, ""}}, 0},
        {{{3, "os"}, {9, "02"}, {10, "US"}, {12, nullptr}}, 0},
        {{{3, "OS"}, {9, "02"}, {10, "US"}, {12, "L"}, {13, ""}}, 13},
    };
    for (const auto& c : kCases) {
        const Outcome o = Order(zqtest::Apply(Letters(), c.vSet));
        EXPECT_EQ(o.nCode, c.nFailingSlot == 0 ? kOrderWritten : c.nFailingSlot)
            << zqtest::Describe(c.vSet);
        if (c.nFailingSlot == 0) {
            EXPECT_EQ(o.nSentLength, 3697);
            EXPECT_EQ(o.strSent[250], '\0') << zqtest::Describe(c.vSet);
        }
    }
}

TEST_F(OverseaStockOrders, NullHandleBeforeEverything) {
    StockTexts tBad;
    for (int nSlot = 1; nSlot <= 25; ++nSlot) tBad.Set(nSlot, std::string(3000, 'x'));
    StockTexts tNull;
    for (int nSlot = 1; nSlot <= 25; ++nSlot) tNull.SetNull(nSlot);
    for (const StockTexts* pTexts : {&tBad, &tNull}) {
        const auto r = pTexts->ToRecord<OverseaStockOrderRecord>(nullptr);
        EXPECT_EQ(SendOverseaStockOrder(&r), 26);
        EXPECT_EQ(SendOSPreOrderParam(&r), 17);
    }
    EXPECT_EQ(SendOverseaStockOrder(nullptr), 26);
    EXPECT_EQ(SendOSPreOrderParam(nullptr), 17);
}

TEST_F(OverseaStockOrders, WriteFailsOnANeverConnectedOrClosedClient) {
    for (int nStatus : {0, 3}) {
        Outcome o = Order(Letters(), nStatus);
        EXPECT_EQ(o.nCode, 27) << "status " << nStatus;
        EXPECT_EQ(o.nStatusAfter, 3);
        EXPECT_EQ(o.nSentLength, 3697) << "the copy is kept even when nothing is written";
        o = PreOrder(Letters(), nStatus);
        EXPECT_EQ(o.nCode, 18) << "status " << nStatus;
        EXPECT_EQ(o.nStatusAfter, 3);
    }
}

TEST_F(OverseaStockOrders, MachineIdentityIsCutToItsField) {
    const std::string strIdentity = std::string(50, 'M') + "0123456789";
    const zqtest::ScopedIdentity identity(strIdentity);
    for (auto pfn : {SendOverseaStockOrder, SendOSPreOrderParam}) {
        const Outcome o = Call(pfn, Letters());
        EXPECT_EQ(o.strSent.substr(3389, 50), std::string(50, 'M'));
        EXPECT_EQ(o.strSent.substr(3439, 2), std::string("X\0", 2)) << "#24 untouched";
    }
}

TEST(OverseaStockData, ChecksReturnTheirAllValidValues) {
    const COverseaStockData stData;
    const StockTexts t = Letters();
    const auto r = t.ToRecord<OverseaStockOrderRecord>(nullptr);
    EXPECT_EQ(stData.CheckOverseaStockOrder(r.apszText), 28);
    EXPECT_EQ(stData.CheckOSPreOrderParam(r.apszText), 19);
    StockTexts tBad = t;
    tBad.Set(24, "");
    const auto rBad = tBad.ToRecord<OverseaStockOrderRecord>(nullptr);
    EXPECT_EQ(stData.CheckOverseaStockOrder(rBad.apszText), 24);
    EXPECT_EQ(stData.CheckOSPreOrderParam(rBad.apszText), 16);
}

}  // namespace
