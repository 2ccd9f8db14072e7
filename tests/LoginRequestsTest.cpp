// The three login exports through the C interface, on clients without a link.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "ZQProxyLib.h"
#include "session/ZQClient.h"
#include "tests/support/RequestCalls.h"

namespace {

using zqtest::Expected;
using zqtest::ExpectRuleBoundaries;
using zqtest::Outcome;
using zqtest::RuleCase;
using zqtest::Texts;

using PassTexts = Texts<12>;
using SessionTexts = Texts<3>;

using SessionExport = int(ZQ_CALL*)(const LoginWithSessionRecord*);

struct SessionRequest {
    const char* pszName;
    SessionExport pfn;
    unsigned char uType;
};
const SessionRequest kSessionRequests[] = {
    {"InitializeWithSession", InitializeWithSession, 0x22},
    {"UpdateTokenWithSession", UpdateTokenWithSession, 0x24},
};

class LoginRequests : public zqtest::RequestTest {
protected:
    Outcome Pass(const PassTexts& t, int nStatus = 0) {
        return Call(InitializeWithPass, t, nStatus);
    }
    Outcome Session(SessionExport pfn, const SessionTexts& t, int nStatus = 0) {
        return Call(pfn, t, nStatus);
    }
};

// Every text filled to its field's width with a letter of its own.
PassTexts FullPassTexts() {
    const size_t kWidths[] = {10, 1, 50, 10, 2, 1, 30, 20, 2750, 250, 256, 2};
    return zqtest::WidthTexts(kWidths);
}

PassTexts ShortPassTexts() { return zqtest::LetterTexts<12>(); }
SessionTexts ShortSessionTexts() { return zqtest::LetterTexts<3>(); }

TEST_F(LoginRequests, PasswordLoginGoldenFrames) {
    PassTexts tCut = ShortPassTexts();
    tCut.Set(4, "0123456789" "XXXXX");
    tCut.Set(11, std::string(256, 'k') + std::string(44, 'X'));
    PassTexts tNulls = ShortPassTexts();
    tNulls.SetNull(4);
    tNulls.SetNull(11);
    struct Case {
        const char* pszName;
        PassTexts t;
        std::string strFrame;
    };
    const Case kCases[] = {
        {"every text at its width", FullPassTexts(),
         Expected().Put("\x1B\x20").Fill('a', 10).Put("7").Fill('b', 1).Fill('c', 50).Fill('d', 10)
             .Fill('e', 2).Fill('f', 1).Fill('g', 30).Fill('h', 20).Fill('i', 2750).Fill('j', 250)
             .Fill('k', 256).Fill('l', 2).Put("1.0.7").Fill('\0', 261).Frame(3651)},
        {"#4 and #11 cut to their widths", tCut,
         Expected().Put("\x1B\x20" "A").Fill('\0', 9).Put("7" "B" "C").Fill('\0', 49)
             .Put("0123456789").Put("E").Fill('\0', 1).Put("F" "G").Fill('\0', 29).Put("H")
             .Fill('\0', 19).Put("I").Fill('\0', 2749).Put("J").Fill('\0', 249).Fill('k', 256)
             .Put("L").Fill('\0', 1).Put("1.0.7").Fill('\0', 261).Frame(3651)},
        {"null #4 and #11 leave their fields zero", tNulls,
         Expected().Put("\x1B\x20" "A").Fill('\0', 9).Put("7" "B" "C").Fill('\0', 49)
             .Fill('\0', 10).Put("E").Fill('\0', 1).Put("F" "G").Fill('\0', 29).Put("H")
             .Fill('\0', 19).Put("I").Fill('\0', 2749).Put("J").Fill('\0', 249).Fill('\0', 256)
             .Put("L").Fill('\0', 1).Put("1.0.7").Fill('\0', 261).Frame(3651)},
    };
    // Never connected, so the write fails.
    for (const auto& c : kCases) zqtest::ExpectFrame(Pass(c.t), 12, 3651, c.strFrame, c.pszName);
}

TEST_F(LoginRequests, SessionGoldenFrames) {
    for (const auto& req : kSessionRequests) {
        const std::string strType(1, static_cast<char>(req.uType));
        SessionTexts tFull;
        tFull.Set(1, std::string(10, 'a'));
        tFull.Set(2, std::string(100, 'b'));
        tFull.Set(3, "cc");
        const SessionTexts tShort = ShortSessionTexts();
        struct Case {
            SessionTexts t;
            std::string strFrame;
        };
        const Case kCases[] = {
            {tFull, Expected().Put("\x1B" + strType).Fill('a', 10).Put("2").Fill('b', 100)
                        .Put("cc").Put("1.0.7").Fill('\0', 251).Frame(371)},
            {tShort, Expected().Put("\x1B" + strType + "A").Fill('\0', 9).Put("2" "B")
                         .Fill('\0', 99).Put("C").Fill('\0', 1).Put("1.0.7").Fill('\0', 251).Frame(371)},
        };
        for (const auto& c : kCases)
            zqtest::ExpectFrame(Session(req.pfn, c.t), 5, 371, c.strFrame, req.pszName);
    }
}

TEST_F(LoginRequests, PasswordLoginRuleBoundaries) {
    const RuleCase kRules[] = {{1, 10, 1},   {2, 1, 2},    {3, 50, 3},    {5, 2, 4},
                               {6, 1, 5},    {7, 30, 6},   {8, 20, 7},    {9, 2750, 8},
                               {10, 250, 9}, {12, 2, 10}};
    for (const auto& r : kRules)
        ExpectRuleBoundaries(r, ShortPassTexts(), 12,
                             [this](const PassTexts& t) { return Pass(t); });
    // #4 and #11 have no rule.
    for (int nSlot : {4, 11}) {
        PassTexts t = ShortPassTexts();
        t.Set(nSlot, std::string(300, 'x'));
        EXPECT_EQ(Pass(t).nCode, 12) << "#" << nSlot << " over-long";
        t.SetNull(nSlot);
        EXPECT_EQ(Pass(t).nCode, 12) << "#" << nSlot << " null";
    }
}

TEST_F(LoginRequests, SessionRuleBoundaries) {
    const RuleCase kRules[] = {{1, 10, 1}, {2, 100, 2}, {3, 2, 3}};
    for (const auto& req : kSessionRequests) {
        SCOPED_TRACE(req.pszName);
        for (const auto& r : kRules)
            ExpectRuleBoundaries(r, ShortSessionTexts(), 5,
                                 [this, &req](const SessionTexts& t) { return Session(req.pfn, t); });
    }
}

TEST_F(LoginRequests, FirstRuleInCheckOrderWins) {
    PassTexts t = ShortPassTexts();
    t.Set(1, std::string(11, 'x'));
    t.Set(2, "ab");
    EXPECT_EQ(Pass(t).nCode, 1);
    t.Set(1, "x");
    EXPECT_EQ(Pass(t).nCode, 2);
    PassTexts tEmpty;
    for (int nSlot = 1; nSlot <= 12; ++nSlot) tEmpty.Set(nSlot, "");
    EXPECT_EQ(Pass(tEmpty).nCode, 1);
}

TEST_F(LoginRequests, NullHandleBeforeEverything) {
    PassTexts tBad;
    for (int nSlot = 1; nSlot <= 12; ++nSlot) tBad.SetNull(nSlot);
    const LoginWithPassRecord rPass = tBad.ToRecord<LoginWithPassRecord>(nullptr);
    EXPECT_EQ(InitializeWithPass(&rPass), 11);
    EXPECT_EQ(InitializeWithPass(nullptr), 11);
    SessionTexts tLong;
    for (int nSlot = 1; nSlot <= 3; ++nSlot) tLong.Set(nSlot, std::string(200, 'x'));
    const LoginWithSessionRecord rSession = tLong.ToRecord<LoginWithSessionRecord>(nullptr);
    for (const auto& req : kSessionRequests) {
        EXPECT_EQ(req.pfn(&rSession), 4) << req.pszName;
        EXPECT_EQ(req.pfn(nullptr), 4) << req.pszName;
    }
}

TEST_F(LoginRequests, WriteFailsOnANeverConnectedOrClosedClient) {
    const SessionTexts tSession = ShortSessionTexts();
    // Never connected: the first write attempt fails and takes the client
    // offline. Closed: nothing is attempted.
    Outcome o = Pass(ShortPassTexts());
    EXPECT_EQ(o.nCode, 12);
    EXPECT_EQ(o.nStatusAfter, 3);
    o = Pass(ShortPassTexts(), 3);
    EXPECT_EQ(o.nCode, 12);
    EXPECT_EQ(o.nSentLength, 3651) << "the copy is kept even when nothing is written";
    for (const auto& req : kSessionRequests) {
        o = Session(req.pfn, tSession);
        EXPECT_EQ(o.nCode, 5) << req.pszName;
        EXPECT_EQ(o.nStatusAfter, 3) << req.pszName;
        EXPECT_EQ(Session(req.pfn, tSession, 3).nCode, 5) << req.pszName;
    }
    // Closed by the host from status 1.
    CZQClient* pClient = FreshClient(1);
    ASSERT_EQ(CloseByInstance(pClient), 1);
    const LoginWithSessionRecord r = tSession.ToRecord<LoginWithSessionRecord>(pClient);
    EXPECT_EQ(UpdateTokenWithSession(&r), 5);
    std::lock_guard<std::mutex> lock(pClient->m_mtxOffline);
    EXPECT_EQ(pClient->m_strOfflineReason, "") << "a closed client makes no write attempt";
}

}  // namespace
