// Calling the login and order exports as a host does, on clients without a
// link: a client that never connected takes the frame, keeps its copy of it,
// fails the write and goes offline, so the frame handed to the link can be
// read back whole and compared with the frame a test expects.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ZQProxyLib.h"
#include "protocol/FrameTypes.h"
#include "tests/support/CallbackLog.h"

namespace zqtest {

// The frame a test expects, written as consecutive runs of bytes.
class Expected {
public:
    Expected& Put(const std::string& strBytes) {
        m_str += strBytes;
        return *this;
    }
    Expected& Fill(char c, size_t n) { return Put(std::string(n, c)); }
    // A text field: the text, then zeros up to the width.
    Expected& Text(const std::string& str, size_t nWidth) {
        EXPECT_LE(str.size(), nWidth) << "a text wider than its field";
        return Put(str).Fill('\0', nWidth - std::min(str.size(), nWidth));
    }
    // The runs, checked to add up to nLength, zero-filled to the buffer's size.
    std::string Frame(size_t nLength) const;

private:
    std::string m_str;
};

// Offset of the first byte where two frames differ, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b);

// The texts of a record, slot k at index k - 1; a slot may be null.
template <size_t N>
struct Texts {
    std::array<std::string, N> astr;
    std::array<bool, N> abNull{};
    void Set(int nSlot, const std::string& str) {
        astr[nSlot - 1] = str;
        abNull[nSlot - 1] = false;
    }
    void SetNull(int nSlot) { abNull[nSlot - 1] = true; }
    void Set(std::initializer_list<int> lSlots, const std::string& str) {
        for (int nSlot : lSlots) Set(nSlot, str);
    }
    void SetNull(std::initializer_list<int> lSlots) {
        for (int nSlot : lSlots) SetNull(nSlot);
    }
    // Sets a text, or makes the slot null when psz is null.
    void Put(int nSlot, const char* psz) {
        if (psz == nullptr)
            SetNull(nSlot);
        else
            Set(nSlot, psz);
    }
    template <class Record>
    Record ToRecord(CZQClient* pClient) const {
        static_assert(sizeof(Record::apszText) / sizeof(Record::apszText[0]) == N);
        Record r{pClient, {}};
        for (size_t i = 0; i < N; ++i) r.apszText[i] = abNull[i] ? nullptr : astr[i].c_str();
        return r;
    }
};

// Every slot k holds one letter of its own: 'A' for #1, 'B' for #2, ...
template <size_t N>
Texts<N> LetterTexts() {
    Texts<N> t;
    for (size_t i = 0; i < N; ++i)
        t.Set(static_cast<int>(i) + 1, std::string(1, static_cast<char>('A' + i)));
    return t;
}

// Every text k at the width nWidths[k - 1], made of a letter of its own: 'a'
// for #1, 'b' for #2, ...
template <size_t N>
Texts<N> WidthTexts(const size_t (&nWidths)[N]) {
    Texts<N> t;
    for (size_t i = 0; i < N; ++i)
        t.Set(static_cast<int>(i) + 1, std::string(nWidths[i], static_cast<char>('a' + i)));
    return t;
}

// One text to set on a record for a case: slot nSlot holds psz.
struct SlotText {
    int nSlot;
    const char* psz;  // null: the slot is null
};

// The sets, readable in a failure message: "#9=[\t01] #3=(null)".
std::string Describe(const std::vector<SlotText>& vSet);

template <size_t N>
Texts<N> Apply(Texts<N> t, const std::vector<SlotText>& vSet) {
    for (const SlotText& s : vSet) t.Put(s.nSlot, s.psz);
    return t;
}

// What one call did: its result, and what it handed to SSLSendAll.
struct Outcome {
    int nCode;
    int32_t nSentLength;  // 0: nothing handed over
    std::string strSent;  // the client's copy, all 4096 bytes
    int nStatusAfter;
};

// The call returned nCode after handing exactly strFrame (all 4096 bytes,
// zero after nLength) to the link.
void ExpectFrame(const Outcome& o, int nCode, int32_t nLength, const std::string& strFrame,
                 const std::string& strCase);

// Initialises the library, and gives each call a fresh client that never
// connected.
class RequestTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh client that never connected, in status nStatus.
    CZQClient* FreshClient(int nStatus = 0);
    Outcome Read(CZQClient* pClient, int nCode);

    template <class Record, size_t N>
    Outcome Call(int(ZQ_CALL* pfn)(const Record*), const Texts<N>& texts, int nStatus = 0) {
        CZQClient* pClient = FreshClient(nStatus);
        const Record r = texts.template ToRecord<Record>(pClient);
        return Read(pClient, pfn(&r));
    }

    EventHandlerTable m_stTable = RecordingTable();
    CZQClient* m_pClient = nullptr;
};

// One export of a family that has several: its name, its function, its frame
// length and its codes beyond those of its rules.
template <class Record>
struct RequestExport {
    const char* pszName;
    int(ZQ_CALL* pfn)(const Record*);
    int32_t nFrameLength;
    int nNullHandle;
    int nWriteFailed;
};

// RequestTest over the exports of one record type with N texts.
template <class Record, size_t N>
class RequestExportTest : public RequestTest {
public:
    using Export = RequestExport<Record>;

protected:
    Outcome Send(const Export& e, const Texts<N>& t, int nStatus = 0) {
        return Call(e.pfn, t, nStatus);
    }
    // The texts pass every rule and strFrame is handed to the link; the write
    // then fails, the client having never connected.
    void ExpectWritten(const Export& e, const Texts<N>& t, const std::string& strFrame,
                       const std::string& strCase) {
        ExpectFrame(Send(e, t), e.nWriteFailed, e.nFrameLength, strFrame,
                    std::string(e.pszName) + ": " + strCase);
    }
    // A null record, or a null handle with every text null, gives the
    // null-handle code.
    void ExpectNullHandleFirst(const Export& e) {
        Texts<N> t;
        for (int nSlot = 1; nSlot <= static_cast<int>(N); ++nSlot) t.SetNull(nSlot);
        const Record r = t.template ToRecord<Record>(nullptr);
        EXPECT_EQ(e.pfn(&r), e.nNullHandle) << e.pszName;
        EXPECT_EQ(e.pfn(nullptr), e.nNullHandle) << e.pszName;
    }
    // Valid texts give the write-failed code on a client that never connected,
    // which the failed write takes offline, and on one that is offline.
    void ExpectWriteFailures(const Export& e, const Texts<N>& tValid) {
        Outcome o = Send(e, tValid);
        EXPECT_EQ(o.nCode, e.nWriteFailed) << e.pszName;
        EXPECT_EQ(o.nStatusAfter, 3) << e.pszName << ": the failed write takes it offline";
        o = Send(e, tValid, 3);
        EXPECT_EQ(o.nCode, e.nWriteFailed) << e.pszName << " offline";
        EXPECT_EQ(o.nSentLength, e.nFrameLength) << e.pszName << " offline";
    }
};

// The machine identity in the field of the order requests: the process's own,
// cut or padded with zeros to the field's 50 bytes.
std::string IdentityField();

// Replaces the machine identity for as long as it lives.
class ScopedIdentity {
public:
    explicit ScopedIdentity(std::string strIdentity);
    ~ScopedIdentity();
    ScopedIdentity(const ScopedIdentity&) = delete;
    ScopedIdentity& operator=(const ScopedIdentity&) = delete;

private:
    std::string m_strIdentity;
    const char* m_pszSaved;
};

// A rule at its boundary: nMax bytes pass; nMax + 1 fail with nCode; empty and
// null fail with nCode when the rule is required and pass when it is not. A
// failing call hands nothing to the link and leaves the client in status 0.
struct RuleCase {
    int nSlot;
    size_t nMax;
    int nCode;
    bool bRequired = true;
};

template <class T, class Send>
void ExpectRuleBoundaries(const RuleCase& r, const T& tValid, int nWritten, Send send) {
    T t = tValid;
    t.Set(r.nSlot, std::string(r.nMax, 'x'));
    EXPECT_EQ(send(t).nCode, nWritten) << "#" << r.nSlot << " of " << r.nMax << " bytes";
    const char* kNames[] = {"too long", "empty", "null"};
    for (int nCase = 0; nCase < 3; ++nCase) {
        t = tValid;
        if (nCase == 0) t.Set(r.nSlot, std::string(r.nMax + 1, 'x'));
        if (nCase == 1) t.Set(r.nSlot, "");
        if (nCase == 2) t.SetNull(r.nSlot);
        const Outcome o = send(t);
        if (nCase > 0 && !r.bRequired) {
            EXPECT_EQ(o.nCode, nWritten) << "#" << r.nSlot << " " << kNames[nCase];
            continue;
        }
        EXPECT_EQ(o.nCode, r.nCode) << "#" << r.nSlot << " " << kNames[nCase];
        EXPECT_EQ(o.nSentLength, 0) << "#" << r.nSlot << " " << kNames[nCase];
        EXPECT_EQ(o.nStatusAfter, 0);
    }
}

}  // namespace zqtest
