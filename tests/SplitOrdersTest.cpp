// The split order through the C interface: on clients that never connected,
// whose copy of the frame handed to the link is read back whole, and once over
// a real link.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ZQProxyLib.h"
#include "orders/SplitOrders.h"
#include "tests/support/OrderCalls.h"
#include "tests/support/TlsTestPeer.h"

namespace {

using zqtest::FirstDifference;
using zqtest::kIdentitySlot;
using zqtest::LayoutRow;
using zqtest::Outcome;
using zqtest::SlotByte;
using zqtest::Slots;
using Request = zqtest::OrderCall<SplitOrderRecord>;
using Texts = Request::Texts;

// Offsets run without a gap: each row starts where the one before it ends, so slot 2 at 102 with
// width 100 puts slot 3 at 202. A changed width therefore shifts every row below it. The identity
// ends at 3409 + 50 = 3459, which leaves 231 of the frame's 3690 bytes behind it.
const std::vector<LayoutRow> kLayout = {
    {1, 2, 100, "S"},     {2, 102, 100, "S"},   {3, 202, 1, "S"},     {4, 203, 10, "S"},
    {5, 213, 10, "S"},    {6, 223, 7, "S"},     {7, 230, 3, "S"},     {8, 233, 7, "S"},
    {9, 240, 7, "S"},     {10, 247, 1, "S"},    {11, 248, 3, "S"},    {12, 251, 6, "S"},
    {13, 257, 1, "S"},    {14, 258, 1, "S"},    {15, 259, 1, "S"},    {16, 260, 1, "S"},
    {17, 261, 1, "S"},    {18, 262, 8, "S"},    {19, 270, 8, "S"},    {20, 278, 15, "S"},
    {21, 293, 6, "S"},    {22, 299, 2, "S"},    {23, 301, 15, "S"},   {24, 316, 2, "S"},
    {25, 318, 250, "S"},  {26, 568, 2750, "S"}, {27, 3318, 30, "S"},  {28, 3348, 20, "S"},
    {29, 3368, 1, "S"},   {30, 3369, 20, "S"},  {31, 3389, 20, "S"},
    {kIdentitySlot, 3409, 50, "S"},
};

// 33 for a null handle, 34 for a failed write; no late rules.
const Request kSplit{{"SendSplitOrder", SendSplitOrder, 3690, 33, 34},
                     'S', 0x50, &kLayout,
                     Slots({{2, 2}, {1, 1}, {3, 31}}),
                     Slots({{1, 6}, {8, 8}, {10, 20}, {22, 23}}), 31, 0};

class SplitOrders : public zqtest::OrderRequestTest<SplitOrderRecord> {};

TEST_F(SplitOrders, GoldenFrames) {
    const std::string strLongIdentity(64, 'M');
    struct Case {
        const char* pszName;
        Texts t;
        std::string strIdentity;
    };
    // The two rows cover both sides of the 50-byte identity field: 64 characters have to be cut,
    // while the short name leaves part of the field over.
    const Case kCases[] = {
        {"every text at its width", kSplit.Full(), strLongIdentity},
        {"required texts only", kSplit.Valid(), "host%2Dname"},
    };
    for (const Case& k : kCases) {
        UseIdentity(k.strIdentity);
        ExpectWritten(kSplit, k.t, kSplit.Frame(k.t, k.strIdentity), k.pszName);
    }
    // #31 runs straight into the identity, cut to 50 bytes, and zeros follow.
    UseIdentity(strLongIdentity);
    // Slot 31 starts at 3389, so the tail is 3690 - 3389 = 301 bytes: 20 of text, 50 of identity
    // and 231 zeros.
    const Outcome o = Call(SendSplitOrder, kSplit.Full());
    EXPECT_EQ(o.strSent.substr(3389, 3690 - 3389),
              std::string(20, SlotByte(31)) + std::string(50, 'M') + std::string(231, '\0'));
}

TEST_F(SplitOrders, RuleBoundaries) { ExpectEveryBoundary(kSplit); }

// The code is the rule's place in the check order, not the slot number. Slot 2 is checked before
// slot 1, so a bad slot 2 gives 1 and a null slot 1 alone gives 2; from slot 3 on, the two numbers
// agree.
TEST_F(SplitOrders, FirstFailingRuleInCheckOrderWins) {
    struct Case {
        std::vector<zqtest::SlotText> vSet;
        int nCode;
    };
    // One character more than slots 1 and 2 hold, and far too long for slot 31. The cases keep
    // pointers into this string, so it has to outlive them.
    const std::string strLong(101, 'x');
    const Case kCases[] = {
        {{{1, ""}, {2, ""}}, 1},
        {{{1, nullptr}, {2, strLong.c_str()}}, 1},
        {{{1, nullptr}, {31, strLong.c_str()}}, 2},
        {{{17, "xx"}, {3, "xx"}}, 3},
    };
    for (const Case& k : kCases) {
        const Texts t = zqtest::Apply(kSplit.Valid(), k.vSet);
        EXPECT_EQ(Call(SendSplitOrder, t).nCode, k.nCode) << zqtest::Describe(k.vSet);
    }
}

// The checker returns 32, one past the last of its 31 rules, when every text passes, whereas the
// export reports success as 0. It gets the texts alone, so the null handle in the record plays no
// part here.
TEST_F(SplitOrders, CheckerGivesAValueTheExportNeverReturns) {
    const CSplitData stData;
    const Texts t = kSplit.Valid();
    EXPECT_EQ(stData.CheckSplitOrder(t.ToRecord<SplitOrderRecord>(nullptr).apszText), 32);
    Texts tBad = t;
    // One character over slot 31's width of 20 breaks only the last rule.
    tBad.Set(31, std::string(21, 'x'));
    EXPECT_EQ(stData.CheckSplitOrder(tBad.ToRecord<SplitOrderRecord>(nullptr).apszText), 31);
}

TEST_F(SplitOrders, NullHandleAndFailedWriteHaveTheirOwnCodes) {
    ExpectNullHandleFirst(kSplit);
    Texts tLong;
    // 3000 characters exceed even the widest slot, 26 with 2750, so 33 below shows that the handle
    // is checked before any text.
    for (int nSlot = 1; nSlot <= 31; ++nSlot) tLong.Set(nSlot, std::string(3000, 'x'));
    for (const Texts& t : {tLong, kSplit.Valid()}) {
        const SplitOrderRecord r = t.ToRecord<SplitOrderRecord>(nullptr);
        EXPECT_EQ(SendSplitOrder(&r), 33);
    }
    ExpectWriteFailures(kSplit, kSplit.Valid());
    // A client closed through its instance is still a non-null handle, so the call gets past the
    // handle check and ends in the failed-write code.
    CZQClient* pClient = FreshClient(1);
    ASSERT_EQ(CloseByInstance(pClient), 1);
    const Texts t = kSplit.Valid();
    const SplitOrderRecord r = t.ToRecord<SplitOrderRecord>(pClient);
    EXPECT_EQ(SendSplitOrder(&r), 34) << "closed by the host";
}

TEST_F(SplitOrders, WrittenWholeOnAConnectedClient) {
    zqtest::TlsTestPeer peer;
    CZQClient* pClient = ConnectedClient(peer);
    const Texts kTexts[] = {kSplit.Full(), kSplit.Valid()};
    for (const Texts& t : kTexts) {
        const SplitOrderRecord r = t.ToRecord<SplitOrderRecord>(pClient);
        EXPECT_EQ(SendSplitOrder(&r), 0);
    }
    // Three frames are awaited for two orders, because the peer also receives one that
    // RequestFrames leaves out.
    ASSERT_TRUE(peer.WaitForFrames(3, std::chrono::seconds(5)));
    const auto vFrames = RequestFrames(peer);
    ASSERT_EQ(vFrames.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::string strExpected = kSplit.Frame(kTexts[i], m_strIdentity).substr(0, 3690);
        // Comparing inside EXPECT_TRUE keeps a failure down to the first difference instead of
        // printing two 3690-byte frames.
        EXPECT_TRUE(vFrames[i] == strExpected)
            << i << ": " << FirstDifference(vFrames[i], strExpected);
    }
    EXPECT_EQ(peer.Unparsed(), "");
}

}  // namespace
