// The request engine. Every login and order request is the same three steps
// over constant tables: check the host's texts rule by rule in the order of the
// rule table, lay them out in a zero-filled frame by the field table, and hand
// exactly the frame's length to SSLSendAll. A request is nothing but data, its
// RequestTables; nothing here tells one request from another.
//
// Texts are addressed by slot, as the host's record numbers them: slot k is
// apszText[k - 1], the record's client handle being slot 0.
//
// A rule names a slot, a maximum length in bytes and a shape:
//   Required     fails when the text is null, empty or longer than the maximum
//   Optional     fails only when the text is longer than the maximum
//   Conditional  Required while its condition holds, Optional otherwise
// A condition is a value, made with the helpers below:
//   Equals(10, "D", "C")  Trim of slot 10 is "D" or "C": exactly the code's
//                         length and bytes, no case folding. A null control
//                         text matches nothing.
//   Equals(3, "")         slot 3 is present and empty after trimming.
//   When(Equals(3, "OS"), Equals(9, "02"), Equals(10, "US"))
//                         all must hold; each is compared only when the one
//                         before held.
//   OnlyIfFilled(9, When(...))
//                         the rule is skipped altogether (neither presence nor
//                         length is checked) unless slot 9 is present and not
//                         empty, untrimmed; when it runs, When(...) decides.
// Rules are numbered 1..n in table order. ResultCodes places the null-handle,
// write-failed and all-passed values above n, and may number the table's last
// rules late, after the all-passed value (they are still checked last).
//
// The frame: zero bytes up to its length, ESC and the type byte, each field's
// text copied without terminator and cut to the field's width (a null text
// leaves the field zero), the machine identity where a field names it, and the
// constant bytes. Its length comes from the type, by the table of frame types.
// Checked and laid out together, each text is measured once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ZQProxyLib.h"
#include "protocol/FrameTypes.h"

// A constant table as the engine reads it.
template <class T>
class TableView {
public:
    constexpr TableView() = default;
    template <size_t N>
    constexpr TableView(const T (&aRows)[N]) : m_pRows(aRows), m_nRows(N) {}
    constexpr const T* begin() const { return m_pRows; }
    constexpr const T* end() const { return m_pRows + m_nRows; }
    constexpr size_t size() const { return m_nRows; }
    constexpr const T& operator[](size_t i) const { return m_pRows[i]; }

private:
    const T* m_pRows = nullptr;
    size_t m_nRows = 0;
};

inline constexpr int kMaxTextSlot = 64;  // the highest slot a table may name
inline constexpr int kMaxCodes = 2;        // codes one comparison accepts
inline constexpr int kMaxComparisons = 3;  // comparisons one condition chains

struct Comparison {
    int nSlot = 0;  // 0: unused
    const char* apszCodes[kMaxCodes] = {};
};

struct Condition {
    Comparison aAll[kMaxComparisons] = {};
    int nOnlyIfFilled = 0;  // 0: the rule always runs
};

constexpr Comparison Equals(int nSlot, const char* pszCode, const char* pszOrCode = nullptr) {
    return Comparison{nSlot, {pszCode, pszOrCode}};
}
constexpr Condition When(Comparison a, Comparison b = {}, Comparison c = {}) {
    return Condition{{a, b, c}, 0};
}
constexpr Condition OnlyIfFilled(int nSlot, Condition stWhen) {
    stWhen.nOnlyIfFilled = nSlot;
    return stWhen;
}

enum class Shape { Required, Optional, Conditional };

struct FieldRule {
    int nSlot;
    int nMax;
    Shape eShape;
    Condition stWhen = {};
};

// A field of the frame; the slot kMachineIdentity takes the machine identity.
inline constexpr int kMachineIdentity = -1;
struct FieldCopy {
    int nSlot;
    int nOffset;
    int nWidth;
};

struct ConstantBytes {
    int nOffset;
    std::string_view svBytes;
};

// The results beyond the rule codes, as offsets over n, the number of rules
// before the late ones. Late rules take n + nAllValid + 1 onwards.
struct ResultCodes {
    int32_t nNullHandle;
    int32_t nWriteFailed;
    int32_t nAllValid;
    int nLateRules;
};
// null handle n+1, write failed n+2, all passed n+3
inline constexpr ResultCodes kCommonCodes{1, 2, 3, 0};
// all passed n+1, null handle n+2, write failed n+3
inline constexpr ResultCodes kHandleAfterAllValidCodes{2, 3, 1, 0};
// as kCommonCodes, and the last two rules are n+4 and n+5
inline constexpr ResultCodes kTwoLateRulesCodes{1, 2, 3, 2};

struct RequestTables {
    unsigned char uType;
    TableView<FieldRule> rules;
    TableView<FieldCopy> fields;
    TableView<ConstantBytes> constants;
    ResultCodes stCodes;
};

constexpr int32_t FrameLength(const RequestTables& s) {
    return kFrameHeaderLength + SentBodyLength(s.uType);
}
constexpr int32_t OrdinaryRules(const RequestTables& s) {
    return static_cast<int32_t>(s.rules.size()) - s.stCodes.nLateRules;
}
constexpr int32_t NullHandleCode(const RequestTables& s) {
    return OrdinaryRules(s) + s.stCodes.nNullHandle;
}
constexpr int32_t WriteFailedCode(const RequestTables& s) {
    return OrdinaryRules(s) + s.stCodes.nWriteFailed;
}
constexpr int32_t AllValidCode(const RequestTables& s) {
    return OrdinaryRules(s) + s.stCodes.nAllValid;
}
// The code of the rule at index i of the rule table.
constexpr int32_t RuleCode(const RequestTables& s, size_t i) {
    const int32_t n = static_cast<int32_t>(i) + 1;
    return n <= OrdinaryRules(s) ? n : n + s.stCodes.nAllValid;
}

// The highest slot the tables read, so that a record can be checked to hold it.
constexpr int MaxSlot(const RequestTables& s) {
    int nMax = 0;
    auto see = [&nMax](int nSlot) { nMax = nSlot > nMax ? nSlot : nMax; };
    for (const FieldRule& r : s.rules) {
        see(r.nSlot);
        see(r.stWhen.nOnlyIfFilled);
        for (const Comparison& c : r.stWhen.aAll) see(c.nSlot);
    }
    for (const FieldCopy& f : s.fields) see(f.nSlot);
    return nMax;
}

// Compile-time guard for a request's tables, to static_assert beside them: a
// request type, every field and constant inside the frame and after the
// header, no two of them overlapping, every rule on a slot that is sent and no
// longer than its field, every conditional rule with a comparison.
constexpr bool IsWellFormed(const RequestTables& s) {
    if (FrameTypeRow(s.uType).eDirection != FrameDirection::ToProxy) return false;
    const int nLength = FrameLength(s);
    if (nLength > kFrameBufferSize || s.stCodes.nLateRules > static_cast<int>(s.rules.size()) ||
        MaxSlot(s) > kMaxTextSlot)
        return false;
    const size_t nSpans = s.fields.size() + s.constants.size();
    auto span = [&s](size_t i, int& nBegin, int& nEnd) {
        if (i < s.fields.size()) {
            nBegin = s.fields[i].nOffset;
            nEnd = nBegin + s.fields[i].nWidth;
        } else {
            const ConstantBytes& c = s.constants[i - s.fields.size()];
            nBegin = c.nOffset;
            nEnd = nBegin + static_cast<int>(c.svBytes.size());
        }
    };
    for (size_t i = 0; i < nSpans; ++i) {
        int nBegin = 0, nEnd = 0;
        span(i, nBegin, nEnd);
        if (nBegin < kFrameHeaderLength || nEnd <= nBegin || nEnd > nLength) return false;
        for (size_t j = i + 1; j < nSpans; ++j) {
            int nOtherBegin = 0, nOtherEnd = 0;
            span(j, nOtherBegin, nOtherEnd);
            if (nBegin < nOtherEnd && nOtherBegin < nEnd) return false;
        }
    }
    for (const FieldRule& r : s.rules) {
        int nWidth = 0;  // no pointers here: see FrameTypeRow
        for (const FieldCopy& f : s.fields)
            if (f.nSlot == r.nSlot) nWidth = f.nWidth;
        if (r.nSlot < 1 || r.nMax < 1 || r.nMax > nWidth) return false;
        if (r.eShape == Shape::Conditional && r.stWhen.aAll[0].nSlot < 1) return false;
    }
    return true;
}

// The first failing rule's code, or AllValidCode. May throw (Trim allocates).
int32_t CheckRequest(const RequestTables& s, const char* const* apszText);
// Lays out the frame in abFrame, all of whose 4096 bytes it zeroes first.
// pszIdentity may be null (its field stays zero).
void LayOutRequest(const RequestTables& s, const char* const* apszText, const char* pszIdentity,
                   unsigned char (&abFrame)[kFrameBufferSize]);
// Both in one: the first failing rule's code, or AllValidCode with the frame's
// FrameLength(s) bytes laid out in abFrame (what lies beyond is left alone).
// May throw (Trim allocates).
int32_t CheckAndLayOutRequest(const RequestTables& s, const char* const* apszText,
                              const char* pszIdentity, unsigned char (&abFrame)[kFrameBufferSize]);
// Checks, lays out on this thread's stack and sends: 0, a rule code or the
// write-failed code. Runs on the caller's thread; takes the client's send lock
// inside SSLSendAll. May throw.
int32_t BuildRequest(const RequestTables& s, CZQClient& client, const char* const* apszText);

// What every login and order export runs. A null record or handle gives the
// null-handle code before anything else is read; build(client, apszText) runs
// inside a handler that turns every exception into -1.
template <class Record, class Build>
int32_t RunRequest(const RequestTables& s, const Record* pRecord, Build build) noexcept {
    if (pRecord == nullptr || pRecord->pClient == nullptr) return NullHandleCode(s);
    try {
        return build(*pRecord->pClient, pRecord->apszText);
    } catch (...) {
        return -1;
    }
}
template <class Record>
int32_t RunRequest(const RequestTables& s, const Record* pRecord) noexcept {
    return RunRequest(s, pRecord, [&s](CZQClient& client, const char* const* apszText) {
        return BuildRequest(s, client, apszText);
    });
}
