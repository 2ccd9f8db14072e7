// Table-driven cases for the order exports of a family whose every rule's
// maximum is its field's width. A test gives the family's layout as the
// protocol defines it and, per export, its check order and the texts it always
// requires; the records, the expected frames and the boundary cases are built
// from those.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZQProxyLib.h"
#include "tests/support/RequestCalls.h"

namespace zqtest {

class TlsTestPeer;

inline constexpr int kIdentitySlot = 0;

struct LayoutRow {
    int nSlot;  // kIdentitySlot: the machine identity
    size_t nOffset;
    size_t nWidth;
    const char* pszSentBy;  // the letters of the exports that send the field
};

// "{2, 2}, {1, 1}, {3, 26}" gives 2, 1, 3, 4, ..., 26.
std::vector<int> Slots(std::initializer_list<std::pair<int, int>> runs);

// The byte that slot nSlot's texts are made of in these cases.
inline char SlotByte(int nSlot) { return static_cast<char>('0' + nSlot); }

template <class Record>
inline constexpr size_t kTextsOf = std::size(Record{}.apszText);

template <class Record>
struct OrderCall : RequestExport<Record> {
    using Texts = zqtest::Texts<kTextsOf<Record>>;

    char cLetter;  // in LayoutRow::pszSentBy
    unsigned char uType;
    // Every field of the frame from offset 2 on, in offset order, with no gap.
    const std::vector<LayoutRow>* pLayout;
    std::vector<int> vCheckOrder;  // rule slots in check order
    std::vector<int> vRequired;    // slots required whatever the other texts hold
    int nOrdinaryRules;            // the rules after these take codes from nFirstLateCode
    int nFirstLateCode;

    bool Sends(const LayoutRow& row) const {
        return std::string(row.pszSentBy).find(cLetter) != std::string::npos;
    }
    const LayoutRow& Row(int nSlot) const {
        for (const LayoutRow& row : *pLayout)
            if (row.nSlot == nSlot) return row;
        ADD_FAILURE() << "no layout row for #" << nSlot;
        return pLayout->front();
    }
    bool IsRequired(int nSlot) const {
        return std::find(vRequired.begin(), vRequired.end(), nSlot) != vRequired.end();
    }
    int CodeOfRule(size_t nIndex) const {
        const int n = static_cast<int>(nIndex);
        return n < nOrdinaryRules ? n + 1 : nFirstLateCode + n - nOrdinaryRules;
    }
    int CodeOfSlot(int nSlot) const {
        for (size_t i = 0; i < vCheckOrder.size(); ++i)
            if (vCheckOrder[i] == nSlot) return CodeOfRule(i);
        ADD_FAILURE() << this->pszName << " has no rule on #" << nSlot;
        return -2;
    }
    // Every required text one byte long, every other text null.
    Texts Valid() const {
        Texts t;
        for (size_t i = 1; i <= std::size(t.astr); ++i) t.SetNull(static_cast<int>(i));
        for (int nSlot : vRequired) t.Set(nSlot, std::string(1, SlotByte(nSlot)));
        return t;
    }
    // Every text the export sends at its field's width; every other text far
    // longer than any field.
    Texts Full() const {
        Texts t;
        for (int nSlot = 1; nSlot <= static_cast<int>(std::size(t.astr)); ++nSlot)
            t.Set(nSlot, std::string(3000, SlotByte(nSlot)));
        for (const LayoutRow& row : *pLayout)
            if (row.nSlot != kIdentitySlot && Sends(row))
                t.Set(row.nSlot, std::string(row.nWidth, SlotByte(row.nSlot)));
        return t;
    }
    // The frame the export must hand to the link for texts t: field by field,
    // the text cut to its width and zero-padded, or zeros where the export
    // sends nothing.
    std::string Frame(const Texts& t, const std::string& strIdentity) const {
        const size_t nLength = static_cast<size_t>(this->nFrameLength);
        Expected e;
        e.Put(std::string{'\x1B', static_cast<char>(uType)});
        size_t nAt = 2;
        for (const LayoutRow& row : *pLayout) {
            EXPECT_EQ(row.nOffset, nAt) << "the layout has a gap or an overlap at #" << row.nSlot;
            nAt = row.nOffset + row.nWidth;
            if (!Sends(row)) {
                e.Fill('\0', row.nWidth);
            } else if (row.nSlot == kIdentitySlot) {
                e.Text(strIdentity.substr(0, row.nWidth), row.nWidth);
            } else {
                const size_t i = static_cast<size_t>(row.nSlot - 1);
                e.Text(t.abNull[i] ? "" : t.astr[i].substr(0, row.nWidth), row.nWidth);
            }
        }
        return e.Fill('\0', nLength - nAt).Frame(nLength);
    }
};

// Sets up a connect to a test peer: trusts the test CA (which changes the
// environment, so before the test's first client) and shortens the time-outs
// so that the client closes fast.
void PrepareToConnect();
// Connects pClient to peer and waits for its connect's heartbeat request.
void ConnectToPeer(CZQClient* pClient, TlsTestPeer& peer);
// The frames the peer has received, heartbeats left out.
std::vector<std::string> RequestFrames(TlsTestPeer& peer);

// The exports of one record type with a machine identity of the test's
// choosing (the process's own is put back after the test), and a connected
// client when a test asks for one.
template <class Record>
class OrderRequestTest : public RequestExportTest<Record, kTextsOf<Record>> {
    using Base = RequestExportTest<Record, kTextsOf<Record>>;

protected:
    void SetUp() override {
        Base::SetUp();
        UseIdentity("02:42:AC:11:00:02");
    }
    void TearDown() override {
        // A connected client's threads end only once it is offline.
        if (m_bConnected && this->m_pClient != nullptr) CloseByInstance(this->m_pClient);
        Base::TearDown();
        m_pIdentity.reset();
    }

    void UseIdentity(const std::string& strIdentity) {
        m_pIdentity.reset();  // puts the process's own back first
        m_strIdentity = strIdentity;
        m_pIdentity = std::make_unique<ScopedIdentity>(strIdentity);
    }
    CZQClient* ConnectedClient(TlsTestPeer& peer) {
        PrepareToConnect();
        CZQClient* pClient = this->FreshClient();
        m_bConnected = true;
        ConnectToPeer(pClient, peer);
        return pClient;
    }
    // Each rule at its boundary, one at a time on Valid texts.
    void ExpectEveryBoundary(const OrderCall<Record>& c) {
        SCOPED_TRACE(c.pszName);
        for (size_t i = 0; i < c.vCheckOrder.size(); ++i) {
            const int nSlot = c.vCheckOrder[i];
            const RuleCase r{nSlot, c.Row(nSlot).nWidth, c.CodeOfRule(i), c.IsRequired(nSlot)};
            ExpectRuleBoundaries(r, c.Valid(), c.nWriteFailed,
                                 [this, &c](const typename OrderCall<Record>::Texts& t) {
                                     return this->Send(c, t);
                                 });
        }
    }

    std::string m_strIdentity;

private:
    std::unique_ptr<ScopedIdentity> m_pIdentity;
    bool m_bConnected = false;
};

}  // namespace zqtest
