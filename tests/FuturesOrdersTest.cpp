// The five futures and options exports through the C interface, on clients
// that never connected (see tests/support/RequestCalls.h).
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "ZQProxyLib.h"
#include "tests/support/RequestCalls.h"

namespace {

using zqtest::Expected;
using zqtest::ExpectRuleBoundaries;
using zqtest::Outcome;
using zqtest::RuleCase;
using Texts = zqtest::Texts<38>;

class FuturesOrders : public zqtest::RequestExportTest<FuturesOrderRecord, 38> {};
using FuturesExport = FuturesOrders::Export;

const FuturesExport kOrder{"SendFuturesOptionOrder", SendFuturesOptionOrder, 3716, 34, 35};
const FuturesExport kAlter{"SendFuturesOptionAlter", SendFuturesOptionAlter, 3716, 23, 24};
const FuturesExport kBySeqno{"SendFuturesOptionAlterBySeqno", SendFuturesOptionAlterBySeqno,
                             3716, 22, 23};
const FuturesExport kByBookno{"SendFuturesOptionAlterByBookno", SendFuturesOptionAlterByBookno,
                              3716, 22, 23};
const FuturesExport kPreAlter{"SendPreAlterFutures", SendPreAlterFutures, 3716, 26, 27};
const FuturesExport kAllExports[] = {kOrder, kAlter, kBySeqno, kByBookno, kPreAlter};
const FuturesExport kAlterations[] = {kAlter, kBySeqno, kByBookno};

// Every slot one character of its own, 'A' for #1 ...: valid for all five
// calls (#3 is "C", not "TO"; #10 "J", none of "D", "C", "P").
Texts ShortTexts() { return zqtest::LetterTexts<38>(); }
std::string Short(int nSlot) { return std::string(1, static_cast<char>('A' + nSlot - 1)); }

// Every slot at its field's width, which is also its maximum, made of a
// character of its own, 'a' for #1 ...
const size_t kWidth[] = {100, 100,  2,  10, 10, 7, 3,  7,  1, 1,  7,  1, 6,
                         8,   1,    7,  1,  6,  8, 1,  8,  1, 15, 1,  1, 2,
                         250, 2750, 30, 20, 1,  2, 20, 20, 6, 1,  15, 15};
Texts WidestTexts() { return zqtest::WidthTexts(kWidth); }
std::string Wide(int nSlot) {
    return std::string(kWidth[nSlot - 1], static_cast<char>('a' + nSlot - 1));
}

// Text for the slots that a call does not read: too long for any field.
const std::string kUnread(25, '!');
const std::initializer_list<int> kUnreadByAlterations = {3,  11, 12, 13, 14, 15, 16, 17,
                                                         18, 19, 20, 22, 25, 36, 37, 38};

const std::string kLongIdentity = "0123456789ABCDEFGHIJ0123456789abcdefghij0123456789-cut-here";

TEST_F(FuturesOrders, GoldenFramesAtEveryWidth) {
    // An identity over 50 bytes is cut; #35 after it is intact.
    const zqtest::ScopedIdentity stIdentity(kLongIdentity);
    const std::string strIdentity = kLongIdentity.substr(0, 50);
    // The runs that all five calls send alike: #1, #2, #4 to #8, #26 to #32.
    const std::string strIds = Wide(1) + Wide(2);
    const std::string strHead = Wide(4) + Wide(5) + Wide(6) + Wide(7) + Wide(8);
    const std::string strTail =
        Wide(26) + Wide(27) + Wide(28) + Wide(29) + Wide(30) + Wide(31) + Wide(32);
    Texts tOrder = WidestTexts();
    tOrder.Set({33, 34, 36, 37, 38}, kUnread);
    std::string strOrder = "\x1B\x05";  // #1 to #32 lie end to end
    for (int nSlot = 1; nSlot <= 32; ++nSlot) strOrder += Wide(nSlot);
    ExpectWritten(kOrder, tOrder,
                  Expected().Put(strOrder).Fill('\0', 40).Put(strIdentity).Put(Wide(35))
                      .Fill('\0', 250).Frame(3716),
                  "every text at its width");
    // The alterations' frame, with or without each identifier.
    auto alteration = [&](bool bBookno, bool bSeqno) {
        return Expected().Put("\x1B\x07").Put(strIds).Fill('\0', 2).Put(strHead).Put(Wide(9))
            .Put(Wide(10)).Fill('\0', 46).Put(Wide(21)).Fill('\0', 1).Put(Wide(23)).Put(Wide(24))
            .Fill('\0', 1).Put(strTail).Text(bBookno ? Wide(33) : "", 20)
            .Text(bSeqno ? Wide(34) : "", 20).Put(strIdentity).Put(Wide(35)).Fill('\0', 250)
            .Frame(3716);
    };
    Texts tAlter = WidestTexts();
    tAlter.Set(kUnreadByAlterations, kUnread);
    ExpectWritten(kAlter, tAlter, alteration(true, true), "every text at its width");
    Texts tBySeqno = tAlter;
    tBySeqno.Set(33, kUnread);
    ExpectWritten(kBySeqno, tBySeqno, alteration(false, true), "every text at its width");
    Texts tByBookno = tAlter;
    tByBookno.Set(34, kUnread);
    ExpectWritten(kByBookno, tByBookno, alteration(true, false), "every text at its width");
    Texts tPreAlter = WidestTexts();
    tPreAlter.Set({3, 9, 11, 12, 14, 15, 16, 17, 19, 20, 22, 25, 35}, kUnread);
    ExpectWritten(kPreAlter, tPreAlter,
                  Expected().Put("\x1B\x16").Put(strIds).Fill('\0', 2).Put(strHead)
                      .Fill('\0', 1).Put(Wide(10)).Fill('\0', 8).Put(Wide(13)).Fill('\0', 17)
                      .Put(Wide(18)).Fill('\0', 9).Put(Wide(21)).Fill('\0', 1).Put(Wide(23))
                      .Put(Wide(24)).Fill('\0', 1).Put(strTail).Put(Wide(33)).Put(Wide(34))
                      .Put(strIdentity).Fill('\0', 6).Put(Wide(36)).Put(Wide(37)).Put(Wide(38))
                      .Fill('\0', 219).Frame(3716),
                  "every text at its width");
}

TEST_F(FuturesOrders, GoldenFramesWithOnlyTheRequiredTexts) {
    // Optional texts null or empty, unread ones null: their fields stay zero.
    const std::string strIdentity = zqtest::IdentityField();
    auto only = [](std::initializer_list<int> lRequired, std::initializer_list<int> lEmpty) {
        Texts t;
        for (int nSlot = 1; nSlot <= 38; ++nSlot) t.SetNull(nSlot);
        for (int nSlot : lRequired) t.Set(nSlot, Short(nSlot));
        t.Set(lEmpty, "");
        return t;
    };
    ExpectWritten(kOrder,
                  only({1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 15, 21, 22, 23, 32},
                       {9, 12, 16, 18, 20, 25, 27, 29, 31}),
                  Expected().Put("\x1B\x05").Text("A", 100).Text("B", 100).Text("C", 2)
                      .Text("D", 10).Text("E", 10).Text("F", 7).Text("G", 3).Text("H", 7)
                      .Fill('\0', 1).Put("J").Text("K", 7).Fill('\0', 1).Text("M", 6)
                      .Fill('\0', 8).Put("O").Fill('\0', 7 + 1 + 6 + 8 + 1).Text("U", 8).Put("V")
                      .Text("W", 15).Fill('\0', 1 + 1 + 2 + 250 + 2750 + 30 + 20 + 1)
                      .Text(Short(32), 2).Fill('\0', 40).Put(strIdentity).Fill('\0', 6 + 250)
                      .Frame(3716),
                  "required texts only");
    const Texts tAlteration = only({1, 2, 4, 5, 6, 7, 8, 10, 32, 33, 34}, {9, 21, 24, 27, 29, 31});
    for (const auto& e : kAlterations) {
        const bool bBookno = &e != &kAlterations[1];
        const bool bSeqno = &e != &kAlterations[2];
        ExpectWritten(e, tAlteration,
                      Expected().Put("\x1B\x07").Text("A", 100).Text("B", 100).Fill('\0', 2)
                          .Text("D", 10).Text("E", 10).Text("F", 7).Text("G", 3).Text("H", 7)
                          .Fill('\0', 1).Put("J").Fill('\0', 46 + 8 + 1 + 15 + 1 + 1 + 2)
                          .Fill('\0', 250 + 2750 + 30 + 20 + 1).Text(Short(32), 2)
                          .Text(bBookno ? Short(33) : "", 20).Text(bSeqno ? Short(34) : "", 20)
                          .Put(strIdentity).Fill('\0', 6 + 250).Frame(3716),
                      "required texts only");
    }
    ExpectWritten(kPreAlter, only({1, 2, 4, 5, 10, 32}, {6, 8, 38, 23, 26, 28, 30, 33, 36, 13}),
                  Expected().Put("\x1B\x16").Text("A", 100).Text("B", 100).Fill('\0', 2)
                      .Text("D", 10).Text("E", 10).Fill('\0', 7 + 3 + 7 + 1).Put("J")
                      .Fill('\0', 46 + 8 + 1 + 15 + 1 + 1 + 2 + 250 + 2750 + 30 + 20 + 1)
                      .Text(Short(32), 2).Fill('\0', 40).Put(strIdentity)
                      .Fill('\0', 6 + 31 + 219).Frame(3716),
                  "required texts only");
}

TEST_F(FuturesOrders, RuleBoundaries) {
    const RuleCase kOrderRules[] = {
        {2, 100, 1},
        {1, 100, 2},
        {3, 2, 3},
        {4, 10, 4},
        {5, 10, 5},
        {6, 7, 6},
        {7, 3, 7},
        {8, 7, 8},
        {9, 1, 9, false},
        {10, 1, 10},
        {11, 7, 11},
        {12, 1, 12, false},  // #3 is not "TO" here
        {13, 6, 13},
        {14, 8, 14, false},  // nor here
        {15, 1, 15},
        {16, 7, 16, false},
        {17, 1, 17, false},
        {18, 6, 18, false},
        {19, 8, 19, false},
        {20, 1, 20, false},
        {21, 8, 21},
        {22, 1, 22},
        {23, 15, 23},
        {24, 1, 24, false},
        {25, 1, 25, false},
        {26, 2, 26, false},
        {27, 250, 27, false},
        {28, 2750, 28, false},
        {29, 30, 29, false},
        {30, 20, 30, false},
        {31, 1, 31, false},
        {32, 2, 32},
        {35, 6, 33, false},
    };
    // The rules the three alterations share, codes 1 to 19.
    const std::vector<RuleCase> vAlterationRules = {
        {2, 100, 1},
        {1, 100, 2},
        {4, 10, 3},
        {5, 10, 4},
        {6, 7, 5},
        {7, 3, 6},
        {8, 7, 7},
        {9, 1, 8, false},
        {10, 1, 9},
        {21, 8, 10, false},  // #10 is none of "D", "C", "P" here
        {23, 15, 11, false},
        {24, 1, 12, false},
        {26, 2, 13, false},
        {27, 250, 14, false},
        {28, 2750, 15, false},
        {29, 30, 16, false},
        {30, 20, 17, false},
        {31, 1, 18, false},
        {32, 2, 19},
    };
    auto plus = [](std::vector<RuleCase> v, std::initializer_list<RuleCase> lMore) {
        v.insert(v.end(), lMore);
        return v;
    };
    const std::vector<RuleCase> vPreAlterRules = {
        {2, 100, 1},         {1, 100, 2},          {4, 10, 3},
        {5, 10, 4},          {6, 7, 5, false},     {7, 3, 6, false},
        {8, 7, 7, false},    {10, 1, 8},           {38, 15, 9, false},
        {21, 8, 10, false},  {23, 15, 11, false},  {24, 1, 12, false},
        {26, 2, 13, false},  {27, 250, 14, false}, {28, 2750, 15, false},
        {29, 30, 16, false}, {30, 20, 17, false},  {31, 1, 18, false},
        {32, 2, 19},         {33, 20, 20, false},  {34, 20, 21, false},
        {36, 1, 22, false},  {37, 15, 23, false},  {13, 6, 24, false},
        {18, 6, 25, false},
    };
    struct Table {
        const FuturesExport& e;
        std::vector<RuleCase> vRules;
    };
    const Table kTables[] = {
        {kOrder, std::vector<RuleCase>(std::begin(kOrderRules), std::end(kOrderRules))},
        {kAlter, plus(vAlterationRules, {{33, 20, 20}, {34, 20, 21}, {35, 6, 22, false}})},
        {kBySeqno, plus(vAlterationRules, {{34, 20, 20}, {35, 6, 21, false}})},
        {kByBookno, plus(vAlterationRules, {{33, 20, 20}, {35, 6, 21, false}})},
        {kPreAlter, vPreAlterRules},
    };
    for (const auto& table : kTables) {
        SCOPED_TRACE(table.e.pszName);
        for (const RuleCase& r : table.vRules)
            ExpectRuleBoundaries(r, ShortTexts(), table.e.nWriteFailed,
                                 [&](const Texts& t) { return Send(table.e, t); });
    }
    // Each alteration ignores the identifier it does not carry, whatever it holds.
    Texts t = ShortTexts();
    t.Set(33, std::string(25, 'x'));
    EXPECT_EQ(Send(kBySeqno, t).nCode, 23);
    t = ShortTexts();
    t.Set(34, std::string(25, 'x'));
    EXPECT_EQ(Send(kByBookno, t).nCode, 23);
}

// Whether a conditional rule's text is required: the rule fails on a null text
// and passes on a present one, or passes on both.
struct ConditionCase {
    const char* pszControl;
    bool bRequired;
};

TEST_F(FuturesOrders, OrderRequiresTwelveAndFourteenOnlyWhenThreeIsTO) {
    const ConditionCase kCases[] = {
        {"TO", true}, {"to", false}, {"To", false}, {"TX", false}, {"OT", false},
        {"T", false}, {" ", false},  {"\t", false}, {"\n", false}, {"T ", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string("#3 [") + c.pszControl + "]");
        Texts t = ShortTexts();
        t.Set(3, c.pszControl);
        t.SetNull(12);
        t.SetNull(14);
        Outcome o = Send(kOrder, t);
        EXPECT_EQ(o.nCode, c.bRequired ? 12 : 35);
        if (!c.bRequired) {
            EXPECT_EQ(o.strSent.substr(202, 2),
                      std::string(c.pszControl) + std::string(2 - strlen(c.pszControl), '\0'))
                << "#3 is sent untrimmed";
            EXPECT_EQ(o.strSent[250], '\0');
            EXPECT_EQ(o.strSent.substr(257, 8), std::string(8, '\0'));
        }
        t.Set(12, "");
        EXPECT_EQ(Send(kOrder, t).nCode, c.bRequired ? 12 : 35) << "empty #12";
        t.Set(12, "L");
        EXPECT_EQ(Send(kOrder, t).nCode, c.bRequired ? 14 : 35) << "absent #14";
        t.Set(14, "");
        EXPECT_EQ(Send(kOrder, t).nCode, c.bRequired ? 14 : 35) << "empty #14";
        t.Set(14, "N");
        EXPECT_EQ(Send(kOrder, t).nCode, 35);
    }
    // White space around "TO" makes #3 longer than its rule allows.
    Texts t = ShortTexts();
    t.Set(3, " TO");
    EXPECT_EQ(Send(kOrder, t).nCode, 3);
}

TEST_F(FuturesOrders, AlterationsRequireTwentyOneOrTwentyThreeByTen) {
    struct Case {
        const char* pszControl;
        bool bRequires21;
        bool bRequires23;
        bool bPreAlterRequires21;  // only "C" there
    };
    const Case kCases[] = {
        {"D", true, false, false},  {"C", true, false, true},   {"P", false, true, false},
        {"d", false, false, false}, {"c", false, false, false}, {"p", false, false, false},
        {"X", false, false, false}, {" ", false, false, false}, {"\t", false, false, false},
    };
    std::vector<FuturesExport> vCalls(std::begin(kAlterations), std::end(kAlterations));
    vCalls.push_back(kPreAlter);
    for (const auto& e : vCalls) {
        const bool bPreAlter = e.pfn == kPreAlter.pfn;
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(e.pszName) + " #10 [" + c.pszControl + "]");
            const bool bRequires21 = bPreAlter ? c.bPreAlterRequires21 : c.bRequires21;
            Texts t = ShortTexts();
            t.Set(10, c.pszControl);
            t.SetNull(21);
            t.SetNull(23);
            const Outcome o = Send(e, t);
            EXPECT_EQ(o.nCode, bRequires21 ? 10 : c.bRequires23 ? 11 : e.nWriteFailed);
            if (o.nCode == e.nWriteFailed) {
                EXPECT_EQ(o.strSent.substr(242, 1), c.pszControl) << "#10 is sent untrimmed";
                EXPECT_EQ(o.strSent.substr(289, 8), std::string(8, '\0'));
                EXPECT_EQ(o.strSent.substr(298, 15), std::string(15, '\0'));
            }
            t.Set(21, "U");
            EXPECT_EQ(Send(e, t).nCode, c.bRequires23 ? 11 : e.nWriteFailed);
            t.Set(23, "");
            EXPECT_EQ(Send(e, t).nCode, c.bRequires23 ? 11 : e.nWriteFailed);
        }
    }
}

TEST_F(FuturesOrders, FirstRuleInCheckOrderWins) {
    Texts t = ShortTexts();
    t.Set(1, "");
    t.Set(2, "");
    for (const auto& e : kAllExports) EXPECT_EQ(Send(e, t).nCode, 1) << e.pszName;
    // The pre-alteration checks #38 after #10, and #13 and #18 last.
    struct Case {
        std::initializer_list<int> lTooLong;
        int nCode;
    };
    const Case kCases[] = {{{13, 33}, 20}, {{13}, 24},        {{18, 13}, 24},
                           {{18, 37}, 23}, {{38, 21, 13}, 9}, {{21, 6}, 5}};
    for (const auto& c : kCases) {
        Texts tLong = ShortTexts();
        tLong.Set(c.lTooLong, std::string(30, 'x'));
        EXPECT_EQ(Send(kPreAlter, tLong).nCode, c.nCode) << "expected rule " << c.nCode;
    }
    // A conditional rule comes in its place: an absent #21 under "C" before a
    // long #24.
    Texts tAlter = ShortTexts();
    tAlter.Set(10, "C");
    tAlter.SetNull(21);
    tAlter.Set(24, "xx");
    for (const auto& e : kAlterations) EXPECT_EQ(Send(e, tAlter).nCode, 10) << e.pszName;
}

TEST_F(FuturesOrders, NullHandleBeforeEverything) {
    for (const auto& e : kAllExports) ExpectNullHandleFirst(e);
}

TEST_F(FuturesOrders, WriteFailsOnANeverConnectedOrOfflineClient) {
    for (const auto& e : kAllExports) ExpectWriteFailures(e, ShortTexts());
}

}  // namespace
