#include "protocol/RequestEngine.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "protocol/Trim.h"
#include "session/Globals.h"
#include "session/ZQClient.h"

namespace {

const char* TextOf(const char* const* apszText, int nSlot) { return apszText[nSlot - 1]; }

// strnlen; most fields are a few bytes wide, where a loop here costs less
// than the call.
size_t BoundedLength(const char* psz, size_t nBound) {
    if (nBound > 32) return strnlen(psz, nBound);
    size_t n = 0;
    while (n < nBound && psz[n] != '\0') ++n;
    return n;
}

// The lengths of one request's texts, each text measured at most once: the
// rules measure a text up to their maximum plus one, which after a passing
// check is its whole length, and the layout uses that.
class CTextLengths {
public:
    explicit CTextLengths(const char* const* apszText) : m_apszText(apszText) {
        std::fill(std::begin(m_anBound), std::end(m_anBound), 0);
    }
    // strnlen of the slot's text (not null) up to nBound.
    size_t Get(int nSlot, size_t nBound) {
        uint16_t& nLen = m_anLen[nSlot];
        uint16_t& nKnown = m_anBound[nSlot];
        if (nKnown == 0 || (nLen == nKnown && nLen < nBound)) {
            nLen = static_cast<uint16_t>(BoundedLength(TextOf(m_apszText, nSlot), nBound));
            nKnown = static_cast<uint16_t>(nBound);
        }
        return std::min<size_t>(nLen, nBound);
    }
    const char* Text(int nSlot) const { return TextOf(m_apszText, nSlot); }

private:
    const char* const* m_apszText;
    // Bounds never pass a frame's length, so 16 bits hold them.
    uint16_t m_anLen[kMaxTextSlot + 1];
    uint16_t m_anBound[kMaxTextSlot + 1];  // 0: not measured yet
};

bool Matches(const Comparison& c, const char* const* apszText) {
    const char* pszControl = TextOf(apszText, c.nSlot);
    if (pszControl == nullptr) return false;
    const std::string strTrimmed = Trim(pszControl);
    for (const char* pszCode : c.apszCodes)
        if (pszCode != nullptr && strTrimmed == pszCode) return true;
    return false;
}

bool Holds(const Condition& stWhen, const char* const* apszText) {
    for (const Comparison& c : stWhen.aAll) {
        if (c.nSlot == 0) break;
        if (!Matches(c, apszText)) return false;
    }
    return true;
}

bool IsRequired(const FieldRule& r, const char* const* apszText) {
    switch (r.eShape) {
        case Shape::Required: return true;
        case Shape::Optional: return false;
        case Shape::Conditional: return Holds(r.stWhen, apszText);
    }
    return true;
}

bool Passes(const FieldRule& r, const char* const* apszText, CTextLengths& lengths) {
    if (r.stWhen.nOnlyIfFilled != 0) {
        const char* pszGate = TextOf(apszText, r.stWhen.nOnlyIfFilled);
        if (pszGate == nullptr || pszGate[0] == '\0') return true;
    }
    const char* psz = TextOf(apszText, r.nSlot);
    if (psz == nullptr || psz[0] == '\0') return !IsRequired(r, apszText);
    const size_t nMax = static_cast<size_t>(r.nMax);
    return lengths.Get(r.nSlot, nMax + 1) <= nMax;
}

int32_t Check(const RequestTables& s, const char* const* apszText, CTextLengths& lengths) {
    for (size_t i = 0; i < s.rules.size(); ++i)
        if (!Passes(s.rules[i], apszText, lengths)) return RuleCode(s, i);
    return AllValidCode(s);
}

// Everything after the frame's length is left as it was.
void LayOut(const RequestTables& s, const char* pszIdentity, CTextLengths& lengths,
            unsigned char* pFrame) {
    std::memset(pFrame, 0, static_cast<size_t>(FrameLength(s)));
    pFrame[0] = kEsc;
    pFrame[1] = s.uType;
    for (const FieldCopy& f : s.fields) {
        const size_t nWidth = static_cast<size_t>(f.nWidth);
        if (f.nSlot == kMachineIdentity) {
            if (pszIdentity != nullptr)
                std::memcpy(pFrame + f.nOffset, pszIdentity, BoundedLength(pszIdentity, nWidth));
            continue;
        }
        const char* psz = lengths.Text(f.nSlot);
        if (psz != nullptr) std::memcpy(pFrame + f.nOffset, psz, lengths.Get(f.nSlot, nWidth));
    }
    for (const ConstantBytes& c : s.constants)
        std::memcpy(pFrame + c.nOffset, c.svBytes.data(), c.svBytes.size());
}

}  // namespace

int32_t CheckRequest(const RequestTables& s, const char* const* apszText) {
    CTextLengths lengths(apszText);
    return Check(s, apszText, lengths);
}

void LayOutRequest(const RequestTables& s, const char* const* apszText, const char* pszIdentity,
                   unsigned char (&abFrame)[kFrameBufferSize]) {
    CTextLengths lengths(apszText);
    std::memset(abFrame, 0, sizeof abFrame);
    LayOut(s, pszIdentity, lengths, abFrame);
}

int32_t CheckAndLayOutRequest(const RequestTables& s, const char* const* apszText,
                              const char* pszIdentity, unsigned char (&abFrame)[kFrameBufferSize]) {
    CTextLengths lengths(apszText);
    const int32_t nCheck = Check(s, apszText, lengths);
    if (nCheck == AllValidCode(s)) LayOut(s, pszIdentity, lengths, abFrame);
    return nCheck;
}

int32_t BuildRequest(const RequestTables& s, CZQClient& client, const char* const* apszText) {
    unsigned char abFrame[kFrameBufferSize];
    const int32_t nCheck = CheckAndLayOutRequest(s, apszText, g_pszMachineIdentity, abFrame);
    if (nCheck != AllValidCode(s)) return nCheck;
    return client.SSLSendAll(abFrame, FrameLength(s)) ? 0 : WriteFailedCode(s);
}
