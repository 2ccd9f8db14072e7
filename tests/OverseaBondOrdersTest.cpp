// The overseas bond order through the C interface, on clients without a link.
#include <gtest/gtest.h>

#include <string>

#include "ZQProxyLib.h"
#include "orders/OverseaBondOrders.h"
#include "tests/support/OverseaOrderCases.h"
#include "tests/support/RequestCalls.h"

namespace {

using zqtest::Expected;
using zqtest::IdentityField;
using zqtest::Outcome;
using zqtest::RuleCase;

using BondTexts = zqtest::Texts<24>;

// The result on a client that never connected: every rule passed, the write
// failed.
constexpr int kWritten = 25;

class OverseaBondOrders : public zqtest::RequestTest {
protected:
    Outcome Order(const BondTexts& t, int nStatus = 0) {
        return Call(SendOverseaBondOrder, t, nStatus);
    }
};

// Every rule passes: #3 "C", #9 "I" hold no code.
BondTexts Letters() { return zqtest::LetterTexts<24>(); }

// Every text at its field's width, with a letter of its own: 'a' for #1 ...
// #12 has no field; it gets a text too long for any.
BondTexts FullWidth() {
    const size_t kWidths[] = {100, 100, 2,  10, 10, 4, 7,  1,  2,    2,   10, 3000,
                              15,  15,  15, 20, 20, 2, 1, 30, 20, 2750, 250, 2};
    return zqtest::WidthTexts(kWidths);
}

TEST_F(OverseaBondOrders, GoldenFrames) {
    // Control texts go out as given, not trimmed; null or empty optional texts
    // leave their fields zero; #12 is never read.
    BondTexts tSparse = Letters();
    tSparse.Set(3, " \t");
    tSparse.Set(9, " 3");
    for (int nSlot : {8, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23}) tSparse.SetNull(nSlot);
    BondTexts tEmpty = tSparse;
    for (int nSlot : {8, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23}) tEmpty.Set(nSlot, "");

    const std::string strFull =
        Expected().Put("\x1B\x13").Fill('a', 100).Fill('b', 100).Fill('c', 2).Fill('d', 10)
            .Fill('e', 10).Fill('f', 4).Fill('g', 7).Fill('h', 1).Fill('i', 2).Fill('j', 2)
            .Fill('k', 10).Fill('\0', 1).Fill('m', 15).Fill('n', 15).Fill('o', 15).Fill('p', 20)
            .Fill('q', 20).Fill('r', 2).Fill('s', 1).Fill('t', 30).Fill('u', 20).Fill('v', 2750)
            .Fill('w', 250).Put(IdentityField()).Fill('x', 2).Fill('\0', 256).Frame(3697);
    const std::string strSparse =
        Expected().Put("\x1B\x13").Text("A", 100).Text("B", 100).Text(" \t", 2).Text("D", 10)
            .Text("E", 10).Text("F", 4).Text("G", 7).Text("", 1).Text(" 3", 2).Text("J", 2)
            .Text("K", 10).Text("", 1).Text("", 45).Text("P", 20).Text("Q", 20).Text("", 2)
            .Text("", 1).Text("", 30).Text("", 20).Text("", 2750).Text("", 250)
            .Put(IdentityField()).Text("X", 2).Fill('\0', 256).Frame(3697);
    struct Case {
        const char* pszName;
        BondTexts t;
        const std::string& strFrame;
    };
    const Case kCases[] = {
        {"every text at its width", FullWidth(), strFull},
        {"null optional texts", tSparse, strSparse},
        {"empty optional texts", tEmpty, strSparse},
    };
    for (const auto& c : kCases)
        zqtest::ExpectFrame(Order(c.t), kWritten, 3697, c.strFrame, c.pszName);
}

TEST_F(OverseaBondOrders, RuleBoundaries) {
    auto send = [this](const BondTexts& t) { return Order(t); };
    const RuleCase kRules[] = {
        {2, 100, 1},         {1, 100, 2},          {4, 10, 4},          {5, 10, 5},
        {6, 4, 6},           {7, 7, 7},            {9, 2, 9},           {10, 2, 10},
        {11, 10, 11},        {18, 2, 17, false},   {19, 1, 18, false},  {20, 30, 19, false},
        {21, 20, 20, false}, {22, 2750, 21, false}, {23, 250, 22, false}, {24, 2, 23},
    };
    for (const auto& r : kRules) zqtest::ExpectRuleBoundaries(r, Letters(), kWritten, send);

    // The conditional rules, with their conditions holding and not.
    BondTexts tOS = Letters();
    tOS.Set(3, "OS");
    tOS.Set(9, "02");
    BondTexts tBlank = Letters();
    tBlank.Set(3, "");
    tBlank.Set(9, "03");
    struct Base {
        const char* pszName;
        BondTexts t;
        bool b3, b8, b13To15, b16And17;  // which rules are required
    };
    const Base kBases[] = {
        {"#3 OS, #9 02", tOS, true, true, true, false},
        {"#3 blank, #9 03", tBlank, false, false, false, true},
        {"#3 C, #9 I", Letters(), false, false, false, false},
    };
    for (const auto& b : kBases) {
        SCOPED_TRACE(b.pszName);
        const RuleCase kConditional[] = {
            {3, 2, 3, b.b3},         {8, 1, 8, b.b8},          {13, 15, 12, b.b13To15},
            {14, 15, 13, b.b13To15}, {15, 15, 14, b.b13To15},  {16, 20, 15, b.b16And17},
            {17, 20, 16, b.b16And17},
        };
        for (const auto& r : kConditional) zqtest::ExpectRuleBoundaries(r, b.t, kWritten, send);
    }
}

// The bond's code of the rule on a slot: no rule on #12.
int BondCode(int nSlot) {
    if (nSlot == 1) return 2;
    if (nSlot == 2) return 1;
    return nSlot < 12 ? nSlot : nSlot - 1;
}

TEST_F(OverseaBondOrders, Conditions) {
    for (const auto& c : zqtest::SharedOverseaOrderCases()) {
        const Outcome o = Order(zqtest::Apply(Letters(), c.vSet));
        EXPECT_EQ(o.nCode, c.nFailingSlot == 0 ? kWritten : BondCode(c.nFailingSlot))
            << zqtest::Describe(c.vSet);
    }
    // What makes #12 of the overseas stock order required asks nothing here.
    for (const char* psz12 : {static_cast<const char*>(nullptr), "", "LL"}) {
        BondTexts t = Letters();
        t.Set(3, "OS");
        t.Set(9, "02");
        t.Set(10, "US");
        t.Put(12, psz12);
        const Outcome o = Order(t);
        EXPECT_EQ(o.nCode, kWritten);
        EXPECT_EQ(o.strSent[250], '\0');
    }
}

TEST_F(OverseaBondOrders, NullHandleBeforeEverything) {
    BondTexts tBad;
    for (int nSlot = 1; nSlot <= 24; ++nSlot) tBad.Set(nSlot, std::string(3000, 'x'));
    BondTexts tNull;
    for (int nSlot = 1; nSlot <= 24; ++nSlot) tNull.SetNull(nSlot);
    for (const BondTexts* pTexts : {&tBad, &tNull}) {
        const auto r = pTexts->ToRecord<OverseaBondOrderRecord>(nullptr);
        EXPECT_EQ(SendOverseaBondOrder(&r), 24);
    }
    EXPECT_EQ(SendOverseaBondOrder(nullptr), 24);
}

TEST_F(OverseaBondOrders, WriteFailsOnANeverConnectedOrClosedClient) {
    for (int nStatus : {0, 3}) {
        const Outcome o = Order(Letters(), nStatus);
        EXPECT_EQ(o.nCode, 25) << "status " << nStatus;
        EXPECT_EQ(o.nStatusAfter, 3);
        EXPECT_EQ(o.nSentLength, 3697) << "the copy is kept even when nothing is written";
    }
}

TEST_F(OverseaBondOrders, MachineIdentityIsCutToItsField) {
    const zqtest::ScopedIdentity identity(std::string(50, 'M') + "0123456789");
    const Outcome o = Order(Letters());
    EXPECT_EQ(o.strSent.substr(3389, 50), std::string(50, 'M'));
    EXPECT_EQ(o.strSent.substr(3439, 3), std::string("X\0\0", 3)) << "#24 untouched";
}

TEST(OverseaBondData, CheckReturnsItsAllValidValue) {
    const COverseaBondData stData;
    BondTexts t = Letters();
    t.SetNull(12);
    const auto r = t.ToRecord<OverseaBondOrderRecord>(nullptr);
    EXPECT_EQ(stData.CheckOverseaBondOrder(r.apszText), 26);
    t.Set(24, "");
    const auto rBad = t.ToRecord<OverseaBondOrderRecord>(nullptr);
    EXPECT_EQ(stData.CheckOverseaBondOrder(rBad.apszText), 23);
}

}  // namespace
