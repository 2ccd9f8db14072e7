// The three stock exports through the C interface, on clients that never
// connected (see tests/support/RequestCalls.h).
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string>

#include "ZQProxyLib.h"
#include "tests/support/RequestCalls.h"

namespace {

using zqtest::Expected;
using zqtest::ExpectRuleBoundaries;
using zqtest::Outcome;
using zqtest::RuleCase;
using Texts = zqtest::Texts<27>;

class StockOrders : public zqtest::RequestExportTest<StockOrderRecord, 27> {};
using StockExport = StockOrders::Export;

const StockExport kOrder{"SendStockOrder", SendStockOrder, 3668, 23, 24};
const StockExport kAlter{"SendStockAlter", SendStockAlter, 3668, 25, 26};
const StockExport kPreAlter{"SendPreAlterStock", SendPreAlterStock, 3668, 25, 26};
const StockExport kAllExports[] = {kOrder, kAlter, kPreAlter};

// Every slot one letter of its own, 'A' for #1 ...: valid for all three calls
// (#8 is "H", not "C").
Texts ShortTexts() { return zqtest::LetterTexts<27>(); }

// Every slot at the longest text its rules allow, its field's width but for
// #15 and #16, made of a letter of its own, 'a' for #1 ...
const size_t kLongest[] = {100, 100, 10, 10,  4,    7,  6,  1, 1, 1, 1, 8, 15, 1,
                           13,  5,   2,  2,   250, 2750, 30, 20, 1, 6, 8, 1, 15};
Texts LongestTexts() { return zqtest::WidthTexts(kLongest); }
// The run of #k in LongestTexts, n bytes of it.
std::string Longest(int nSlot) {
    return std::string(kLongest[nSlot - 1], static_cast<char>('a' + nSlot - 1));
}

// Text for the slots that a call does not read: too long for any rule.
const std::string kUnread(30, '!');

const std::string kLongIdentity = "0123456789ABCDEFGHIJ0123456789abcdefghij0123456789-cut-here";

TEST_F(StockOrders, GoldenFramesAtEveryMaximum) {
    // An identity over 50 bytes is cut; the field after it is intact.
    const zqtest::ScopedIdentity stIdentity(kLongIdentity);
    const std::string strIdentity = kLongIdentity.substr(0, 50);
    // The runs that all three calls send alike: #1 to #8, #12 to #14, #17 to #23.
    const std::string strHead = Longest(1) + Longest(2) + Longest(3) + Longest(4) + Longest(5) +
                                Longest(6) + Longest(7) + Longest(8);
    const std::string strMiddle = Longest(12) + Longest(13) + Longest(14);
    const std::string strTail = Longest(17) + Longest(18) + Longest(19) + Longest(20) +
                                Longest(21) + Longest(22) + Longest(23) + strIdentity;
    Texts tOrder = LongestTexts();
    tOrder.Set({15, 16, 25, 26, 27}, kUnread);
    ExpectWritten(kOrder, tOrder,
                  Expected().Put("\x1B\x01").Put(strHead).Put(Longest(9)).Put(Longest(10))
                      .Put(Longest(11)).Put(strMiddle).Fill('\0', 40).Put(strTail)
                      .Put(Longest(24)).Fill('\0', 250).Frame(3668),
                  "every text at its maximum");
    Texts tAlter = LongestTexts();
    tAlter.Set({25, 26, 27}, kUnread);
    ExpectWritten(kAlter, tAlter,
                  Expected().Put("\x1B\x03").Put(strHead).Put(Longest(9)).Put(Longest(10))
                      .Put(Longest(11)).Put(strMiddle).Text(Longest(15), 20).Text(Longest(16), 20)
                      .Put(strTail).Put(Longest(24)).Fill('\0', 250).Frame(3668),
                  "every text at its maximum");
    Texts tPreAlter = LongestTexts();
    tPreAlter.Set({9, 11, 24}, kUnread);
    ExpectWritten(kPreAlter, tPreAlter,
                  Expected().Put("\x1B\x15").Put(strHead).Fill('\0', 1).Put(Longest(10))
                      .Fill('\0', 1).Put(strMiddle).Text(Longest(15), 20).Text(Longest(16), 20)
                      .Put(strTail).Fill('\0', 6).Put(Longest(25)).Put(Longest(26))
                      .Put(Longest(27)).Fill('\0', 226).Frame(3668),
                  "every text at its maximum");
}

TEST_F(StockOrders, GoldenFramesWithOnlyTheRequiredTexts) {
    // Optional texts null or empty, unread ones null: their fields stay zero.
    const std::string strIdentity = zqtest::IdentityField();
    Texts tOrder = ShortTexts();
    tOrder.SetNull({18, 20, 22, 24});
    tOrder.Set({19, 21, 23}, "");
    tOrder.SetNull({15, 16, 25, 26, 27});
    ExpectWritten(kOrder, tOrder,
                  Expected().Put("\x1B\x01").Text("A", 100).Text("B", 100).Text("C", 10)
                      .Text("D", 10).Text("E", 4).Text("F", 7).Text("G", 6).Put("HIJK")
                      .Text("L", 8).Text("M", 15).Put("N").Fill('\0', 40).Text("Q", 2)
                      .Fill('\0', 2 + 250 + 2750 + 30 + 20 + 1).Put(strIdentity)
                      .Fill('\0', 6 + 250).Frame(3668),
                  "required texts only");
    Texts tAlter = ShortTexts();
    tAlter.SetNull(13);  // optional while #8 is not "C"
    tAlter.SetNull({18, 20, 22, 24});
    tAlter.Set({19, 21, 23}, "");
    tAlter.SetNull({25, 26, 27});
    ExpectWritten(kAlter, tAlter,
                  Expected().Put("\x1B\x03").Text("A", 100).Text("B", 100).Text("C", 10)
                      .Text("D", 10).Text("E", 4).Text("F", 7).Text("G", 6).Put("HIJK")
                      .Text("L", 8).Fill('\0', 15).Put("N").Text("O", 20).Text("P", 20)
                      .Text("Q", 2).Fill('\0', 2 + 250 + 2750 + 30 + 20 + 1).Put(strIdentity)
                      .Fill('\0', 6 + 250).Frame(3668),
                  "required texts only");
    Texts tPreAlter = ShortTexts();
    tPreAlter.SetNull({5, 7, 13, 12, 14, 16, 19, 21, 23, 27});
    tPreAlter.Set({6, 25, 10, 15, 18, 20, 22, 26}, "");
    tPreAlter.SetNull({9, 11, 24});
    ExpectWritten(kPreAlter, tPreAlter,
                  Expected().Put("\x1B\x15").Text("A", 100).Text("B", 100).Text("C", 10)
                      .Text("D", 10).Fill('\0', 4 + 7 + 6).Put("H")
                      .Fill('\0', 3 + 8 + 15 + 1 + 40).Text("Q", 2)
                      .Fill('\0', 2 + 250 + 2750 + 30 + 20 + 1).Put(strIdentity)
                      .Fill('\0', 6 + 8 + 1 + 15 + 226).Frame(3668),
                  "required texts only");
}

TEST_F(StockOrders, RuleBoundaries) {
    const RuleCase kOrderRules[] = {
        {2, 100, 1},
        {1, 100, 2},
        {3, 10, 3},
        {4, 10, 4},
        {5, 4, 5},
        {6, 7, 6},
        {7, 6, 7},
        {8, 1, 8},
        {9, 1, 9},
        {10, 1, 10},
        {11, 1, 11},
        {12, 8, 12},
        {13, 15, 13},
        {14, 1, 14},
        {17, 2, 15},
        {18, 2, 16, false},
        {19, 250, 17, false},
        {20, 2750, 18, false},
        {21, 30, 19, false},
        {22, 20, 20, false},
        {23, 1, 21, false},
        {24, 6, 22, false},
    };
    const RuleCase kAlterRules[] = {
        {2, 100, 1},
        {1, 100, 2},
        {3, 10, 3},
        {4, 10, 4},
        {5, 4, 5},
        {6, 7, 6},
        {7, 6, 7},
        {8, 1, 8},
        {9, 1, 9},
        {10, 1, 10},
        {11, 1, 11},
        {12, 8, 12},
        {13, 15, 13, false},  // #8 is not "C" here
        {14, 1, 14},
        {15, 13, 15},
        {16, 5, 16},
        {17, 2, 17},
        {18, 2, 18, false},
        {19, 250, 19, false},
        {20, 2750, 20, false},
        {21, 30, 21, false},
        {22, 20, 22, false},
        {23, 1, 23, false},
        {24, 6, 24, false},
    };
    const RuleCase kPreAlterRules[] = {
        {2, 100, 1},
        {1, 100, 2},
        {3, 10, 3},
        {4, 10, 4},
        {5, 4, 5, false},
        {6, 7, 6, false},
        {7, 6, 7, false},
        {8, 1, 8},
        {13, 15, 9, false},
        {25, 8, 10, false},
        {12, 8, 11, false},
        {10, 1, 12, false},
        {14, 1, 13, false},
        {15, 13, 14, false},
        {16, 5, 15, false},
        {17, 2, 16},
        {18, 2, 17, false},
        {19, 250, 18, false},
        {20, 2750, 19, false},
        {21, 30, 20, false},
        {22, 20, 21, false},
        {23, 1, 22, false},
        {26, 1, 23, false},
        {27, 15, 24, false},
    };
    struct Table {
        const StockExport& e;
        const RuleCase* pBegin;
        const RuleCase* pEnd;
    };
    const Table kTables[] = {
        {kOrder, std::begin(kOrderRules), std::end(kOrderRules)},
        {kAlter, std::begin(kAlterRules), std::end(kAlterRules)},
        {kPreAlter, std::begin(kPreAlterRules), std::end(kPreAlterRules)},
    };
    for (const auto& table : kTables) {
        SCOPED_TRACE(table.e.pszName);
        for (const RuleCase* p = table.pBegin; p != table.pEnd; ++p)
            ExpectRuleBoundaries(*p, ShortTexts(), table.e.nWriteFailed,
                                 [&](const Texts& t) { return Send(table.e, t); });
    }
}

TEST_F(StockOrders, AlterRequiresThirteenOnlyWhenEightIsC) {
    struct Case {
        const char* pszControl;  // #8
        bool bNull13;            // else empty
        int nCode;
    };
    const Case kCases[] = {
        {"C", true, 13},
        {"C", false, 13},
        // #8 holds one byte, so a trimmed "C" with white space around it never
        // reaches rule 13; a lone white-space byte trims to nothing.
        {" ", true, 26},
        {"\t", false, 26},
        {"\n", true, 26},
        {"c", true, 26},
        {"D", false, 26},
        {" C", true, 8},
        {"C\t", true, 8},
        {"CC", true, 8},
    };
    for (const auto& c : kCases) {
        Texts t = ShortTexts();
        t.Set(8, c.pszControl);
        if (c.bNull13) {
            t.SetNull(13);
        } else {
            t.Set(13, "");
        }
        const Outcome o = Send(kAlter, t);
        EXPECT_EQ(o.nCode, c.nCode) << "[" << c.pszControl << "]";
        if (c.nCode == 26) {
            EXPECT_EQ(o.strSent.substr(251, 15), std::string(15, '\0'))
                << "[" << c.pszControl << "]";
            EXPECT_EQ(o.strSent.substr(239, 1), c.pszControl) << "#8 is sent untrimmed";
        }
    }
    // While the condition holds the maximum stays 15.
    Texts t = ShortTexts();
    t.Set(8, "C");
    t.Set(13, std::string(16, 'm'));
    EXPECT_EQ(Send(kAlter, t).nCode, 13);
    t.Set(13, std::string(15, 'm'));
    EXPECT_EQ(Send(kAlter, t).nCode, 26);
    // The order and the pre-alteration have no such rule.
    t.Set(13, "");
    EXPECT_EQ(Send(kOrder, t).nCode, 13) << "#13 is always required in the order";
    EXPECT_EQ(Send(kPreAlter, t).nCode, 26) << "#13 is always optional in the pre-alteration";
}

TEST_F(StockOrders, FirstRuleInCheckOrderWins) {
    Texts t = ShortTexts();
    t.Set(1, "");
    t.Set(2, "");
    for (const auto& e : kAllExports) EXPECT_EQ(Send(e, t).nCode, 1) << e.pszName;
    // The pre-alteration checks #13, #25, #12 and #10 in that order, after #8.
    struct Case {
        std::initializer_list<int> lTooLong;
        int nCode;
    };
    const Case kCases[] = {{{10, 12, 25}, 10},
                           {{10, 12, 13}, 9},
                           {{10, 12}, 11},
                           {{10, 14, 8}, 8},
                           {{26, 27, 17}, 16}};
    for (const auto& c : kCases) {
        Texts tLong = ShortTexts();
        tLong.Set(c.lTooLong, std::string(300, 'x'));
        EXPECT_EQ(Send(kPreAlter, tLong).nCode, c.nCode) << "expected rule " << c.nCode;
    }
}

TEST_F(StockOrders, NullHandleBeforeEverything) {
    for (const auto& e : kAllExports) ExpectNullHandleFirst(e);
}

TEST_F(StockOrders, WriteFailsOnANeverConnectedOrOfflineClient) {
    for (const auto& e : kAllExports) ExpectWriteFailures(e, ShortTexts());
}

}  // namespace
