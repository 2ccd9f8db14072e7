// The request engine on small tables of its own: rule shapes, conditions,
// check order, result numbering, layout and the export boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <string>

#include "ZQProxyLib.h"
#include "protocol/RequestEngine.h"
#include "session/ZQClient.h"

namespace {

// Slots 1 to 5, ten bytes each, back to back.
constexpr FieldCopy kFields[] = {{1, 2, 10}, {2, 12, 10}, {3, 22, 10}, {4, 32, 10}, {5, 42, 10}};
using Texts = std::array<const char*, 5>;

struct Record {  // shaped as the public records are
    CZQClient* pClient;
    const char* apszText[5];
};

template <size_t N>
constexpr RequestTables Tables(const FieldRule (&aRules)[N], ResultCodes stCodes = kCommonCodes) {
    return RequestTables{0x50, aRules, kFields, {}, stCodes};
}

int32_t Check(const RequestTables& s, const Texts& t) { return CheckRequest(s, t.data()); }

// Whether the rule on slot 4 (at most 2 bytes) is required, optional or skipped
// for the control texts in slots 1 to 3.
enum class Seen { Required, Optional, Skipped };

Seen RuleOnSlotFour(const RequestTables& s, Texts t) {
    t[3] = nullptr;
    const bool bNullFails = Check(s, t) == 1;
    t[3] = "abc";
    const bool bLongFails = Check(s, t) == 1;
    if (bNullFails && bLongFails) return Seen::Required;
    if (bLongFails) return Seen::Optional;
    EXPECT_FALSE(bNullFails) << "a null text failed where a long one passed";
    return Seen::Skipped;
}

constexpr FieldRule kRequired[] = {{4, 2, Shape::Required}};
constexpr FieldRule kOptional[] = {{4, 2, Shape::Optional}};
constexpr FieldRule kOnC[] = {{4, 2, Shape::Conditional, When(Equals(1, "C"))}};
constexpr FieldRule kOnDOrC[] = {{4, 2, Shape::Conditional, When(Equals(1, "D", "C"))}};
constexpr FieldRule kOnEmpty[] = {{4, 2, Shape::Conditional, When(Equals(1, ""))}};
constexpr FieldRule kOnAll[] = {
    {4, 2, Shape::Conditional, When(Equals(1, "OS"), Equals(2, "02"), Equals(3, "US"))}};
constexpr FieldRule kGated[] = {
    {4, 2, Shape::Conditional, OnlyIfFilled(2, When(Equals(2, "01", "02")))}};

constexpr RequestTables kRequiredRequest = Tables(kRequired);
constexpr RequestTables kOptionalRequest = Tables(kOptional);
constexpr RequestTables kOnCRequest = Tables(kOnC);
constexpr RequestTables kOnDOrCRequest = Tables(kOnDOrC);
constexpr RequestTables kOnEmptyRequest = Tables(kOnEmpty);
constexpr RequestTables kOnAllRequest = Tables(kOnAll);
constexpr RequestTables kGatedRequest = Tables(kGated);
static_assert(IsWellFormed(kOnAllRequest) && IsWellFormed(kGatedRequest));

TEST(RequestEngine, ShapeBoundaries) {
    struct Case {
        const RequestTables* pRequest;
        const char* pszText;
        bool bPasses;
    };
    const Case kCases[] = {
        {&kRequiredRequest, "ab", true},   {&kRequiredRequest, "abc", false},
        {&kRequiredRequest, "", false},    {&kRequiredRequest, nullptr, false},
        {&kOptionalRequest, "ab", true},   {&kOptionalRequest, "abc", false},
        {&kOptionalRequest, "", true},     {&kOptionalRequest, nullptr, true},
        {&kRequiredRequest, " ", true},  // presence is not judged on a trimmed copy
    };
    for (const auto& c : kCases) {
        const bool bRequired = c.pRequest == &kRequiredRequest;
        const Texts t = {nullptr, nullptr, nullptr, c.pszText, nullptr};
        EXPECT_EQ(Check(*c.pRequest, t), c.bPasses ? AllValidCode(*c.pRequest) : 1)
            << (bRequired ? "required " : "optional ") << (c.pszText ? c.pszText : "(null)");
    }
}

TEST(RequestEngine, ConditionsCompareTrimmedControlTexts) {
    struct Case {
        const RequestTables* pRequest;
        Texts controls;
        Seen eSeen;
    };
    const Case kCases[] = {
        // one code: exact bytes after trimming the six white-space bytes
        {&kOnCRequest, {"C"}, Seen::Required},
        {&kOnCRequest, {" C "}, Seen::Required},
        {&kOnCRequest, {"\tC\t"}, Seen::Required},
        {&kOnCRequest, {"\nC\n"}, Seen::Required},
        {&kOnCRequest, {"\f\v\r C"}, Seen::Required},
        {&kOnCRequest, {"CC"}, Seen::Optional},
        {&kOnCRequest, {"c"}, Seen::Optional},
        {&kOnCRequest, {"C C"}, Seen::Optional},
        {&kOnCRequest, {" "}, Seen::Optional},
        {&kOnCRequest, {""}, Seen::Optional},
        {&kOnCRequest, {nullptr}, Seen::Optional},
        // any of several codes
        {&kOnDOrCRequest, {"D"}, Seen::Required},
        {&kOnDOrCRequest, {" C"}, Seen::Required},
        {&kOnDOrCRequest, {"DC"}, Seen::Optional},
        {&kOnDOrCRequest, {"d"}, Seen::Optional},
        // present and empty after trimming
        {&kOnEmptyRequest, {""}, Seen::Required},
        {&kOnEmptyRequest, {" \t\n"}, Seen::Required},
        {&kOnEmptyRequest, {nullptr}, Seen::Optional},
        {&kOnEmptyRequest, {"x"}, Seen::Optional},
        // every comparison must hold
        {&kOnAllRequest, {"OS", "02", "US"}, Seen::Required},
        {&kOnAllRequest, {" OS", "02\t", "\nUS"}, Seen::Required},
        {&kOnAllRequest, {"OS", "02", "us"}, Seen::Optional},
        {&kOnAllRequest, {"OS", "01", "US"}, Seen::Optional},
        {&kOnAllRequest, {"os", "02", "US"}, Seen::Optional},
        {&kOnAllRequest, {nullptr, "02", "US"}, Seen::Optional},
        {&kOnAllRequest, {"OS", nullptr, "US"}, Seen::Optional},
        {&kOnAllRequest, {"OS", "02", nullptr}, Seen::Optional},
        // the gate looks at the untrimmed text: null or empty skips the rule
        {&kGatedRequest, {nullptr, nullptr}, Seen::Skipped},
        {&kGatedRequest, {nullptr, ""}, Seen::Skipped},
        {&kGatedRequest, {nullptr, "01"}, Seen::Required},
        {&kGatedRequest, {nullptr, " 02 "}, Seen::Required},
        {&kGatedRequest, {nullptr, "03"}, Seen::Optional},
        {&kGatedRequest, {nullptr, " "}, Seen::Optional},
    };
    for (const auto& c : kCases) {
        std::string strCase;
        for (const char* psz : c.controls)
            strCase += std::string("[") + (psz ? psz : "(null)") + "]";
        EXPECT_EQ(RuleOnSlotFour(*c.pRequest, c.controls), c.eSeen) << strCase;
    }
}

TEST(RequestEngine, FirstFailingRuleInCheckOrderWins) {
    static constexpr FieldRule kRules[] = {
        {2, 3, Shape::Required}, {1, 3, Shape::Required}, {3, 3, Shape::Optional}};
    constexpr RequestTables s = Tables(kRules);
    EXPECT_EQ(Check(s, {nullptr, nullptr, "long"}), 1);
    EXPECT_EQ(Check(s, {"long", "ok", "long"}), 2);
    EXPECT_EQ(Check(s, {"ok", "ok", "long"}), 3);
    EXPECT_EQ(Check(s, {"ok", "ok", nullptr}), AllValidCode(s));
}

TEST(RequestEngine, ResultNumberingSchemes) {
    // Three ordinary rules; the late scheme adds two more, checked last.
    static constexpr FieldRule kRules[] = {{1, 2, Shape::Required},
                                           {2, 2, Shape::Required},
                                    {3, 2, Shape::Required},
                                    {4, 2, Shape::Optional},
                                    {5, 2, Shape::Optional}};
    static constexpr FieldRule kThree[] = {kRules[0], kRules[1], kRules[2]};
    constexpr RequestTables kCommon = Tables(kThree);
    constexpr RequestTables kSplit = Tables(kThree, kHandleAfterAllValidCodes);
    constexpr RequestTables kLate = Tables(kRules, kTwoLateRulesCodes);
    struct Case {
        const RequestTables* pRequest;
        int32_t nNullHandle, nWriteFailed, nAllValid;
    };
    const Case kCases[] = {{&kCommon, 4, 5, 6}, {&kSplit, 5, 6, 4}, {&kLate, 4, 5, 6}};
    for (const auto& c : kCases) {
        const Texts tValid = {"a", "b", "c", nullptr, nullptr};
        EXPECT_EQ(Check(*c.pRequest, tValid), c.nAllValid);
        Record stNull = {nullptr, {"long", "long", "long", "long", "long"}};
        EXPECT_EQ(RunRequest(*c.pRequest, &stNull), c.nNullHandle);
        EXPECT_EQ(RunRequest(*c.pRequest, static_cast<const Record*>(nullptr)), c.nNullHandle);
        CZQClient stNeverConnected;
        Record stValid = {&stNeverConnected, {"a", "b", "c"}};
        EXPECT_EQ(RunRequest(*c.pRequest, &stValid), c.nWriteFailed);
    }
    // Late rules follow the all-valid value, and only run after every other.
    EXPECT_EQ(Check(kLate, {"a", "b", "c", "long", nullptr}), 7);
    EXPECT_EQ(Check(kLate, {"a", "b", "c", nullptr, "long"}), 8);
    EXPECT_EQ(Check(kLate, {"a", "b", "long", "long", "long"}), 3);
}

TEST(RequestEngine, EveryExceptionBecomesMinusOne) {
    constexpr RequestTables s = Tables(kOptional);
    CZQClient stClient;
    const Record stRecord = {&stClient, {}};
    EXPECT_EQ(RunRequest(s, &stRecord, [](CZQClient&, const char* const*) -> int32_t {
                  throw std::bad_alloc();
              }),
              -1);
    EXPECT_EQ(RunRequest(s, &stRecord, [](CZQClient&, const char* const*) -> int32_t { throw 7; }),
              -1);
}

TEST(RequestEngine, LayoutCopiesAtMostEachWidthAndTheIdentity) {
    static constexpr FieldCopy kLayout[] = {{1, 2, 4}, {kMachineIdentity, 6, 50}, {2, 56, 3}};
    static constexpr ConstantBytes kConstants[] = {{59, "K"}};
    constexpr RequestTables s{0x50, {}, kLayout, kConstants, kCommonCodes};
    static_assert(IsWellFormed(s) && FrameLength(s) == 3690);
    const std::string strIdentity(50, 'M');
    const std::string strLongIdentity = strIdentity + "overflow";
    struct Case {
        Texts t;
        const char* pszIdentity;
        std::string strExpected;  // the frame up to the constant, then zeros
    };
    const Case kCases[] = {
        {{"abcdefg", "xyz"}, strLongIdentity.c_str(),
         "\x1B\x50" "abcd" + strIdentity + "xyz" "K"},
        {{"ab", nullptr}, "ID",
         "\x1B\x50" "ab" + std::string(2, '\0') + "ID" + std::string(48 + 3, '\0') + "K"},
        {{"abcdefg", "x"}, nullptr,
         "\x1B\x50" "abcd" + std::string(50, '\0') + "x" + std::string(2, '\0') + "K"},
        {{nullptr, "x"}, "",
         std::string("\x1B\x50", 2) + std::string(54, '\0') + "x" + std::string(2, '\0') + "K"},
    };
    for (const auto& c : kCases) {
        unsigned char abFrame[kFrameBufferSize];
        std::fill(std::begin(abFrame), std::end(abFrame), 0xEE);
        LayOutRequest(s, c.t.data(), c.pszIdentity, abFrame);
        std::string strExpected = c.strExpected;
        strExpected.resize(kFrameBufferSize, '\0');
        EXPECT_EQ(std::string(reinterpret_cast<char*>(abFrame), sizeof abFrame), strExpected)
            << (c.t[0] ? c.t[0] : "(null)");
    }
}

}  // namespace
