#include "protocol/RequestEngine.h"

#include <cstring>

#include "protocol/Trim.h"
#include "session/Globals.h"
#include "session/ZQClient.h"

namespace {

const char* TextOf(const char* const* apszText, int nSlot) { return apszText[nSlot - 1]; }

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

bool Passes(const FieldRule& r, const char* const* apszText) {
    if (r.stWhen.nOnlyIfFilled != 0) {
        const char* pszGate = TextOf(apszText, r.stWhen.nOnlyIfFilled);
        if (pszGate == nullptr || pszGate[0] == '\0') return true;
    }
    const char* psz = TextOf(apszText, r.nSlot);
    if (psz == nullptr || psz[0] == '\0') return !IsRequired(r, apszText);
    return strnlen(psz, static_cast<size_t>(r.nMax) + 1) <= static_cast<size_t>(r.nMax);
}

}  // namespace

int32_t CheckRequest(const RequestTables& s, const char* const* apszText) {
    for (size_t i = 0; i < s.rules.size(); ++i)
        if (!Passes(s.rules[i], apszText)) return RuleCode(s, i);
    return AllValidCode(s);
}

void LayOutRequest(const RequestTables& s, const char* const* apszText, const char* pszIdentity,
                   unsigned char (&abFrame)[kFrameBufferSize]) {
    std::memset(abFrame, 0, sizeof abFrame);
    abFrame[0] = kEsc;
    abFrame[1] = s.uType;
    for (const FieldCopy& f : s.fields) {
        const char* psz = f.nSlot == kMachineIdentity ? pszIdentity : TextOf(apszText, f.nSlot);
        if (psz != nullptr)
            std::memcpy(abFrame + f.nOffset, psz, strnlen(psz, static_cast<size_t>(f.nWidth)));
    }
    for (const ConstantBytes& c : s.constants)
        std::memcpy(abFrame + c.nOffset, c.svBytes.data(), c.svBytes.size());
}

int32_t BuildRequest(const RequestTables& s, CZQClient& client, const char* const* apszText) {
    const int32_t nCheck = CheckRequest(s, apszText);
    if (nCheck != AllValidCode(s)) return nCheck;
    unsigned char abFrame[kFrameBufferSize];
    LayOutRequest(s, apszText, g_pszMachineIdentity, abFrame);
    return client.SSLSendAll(abFrame, FrameLength(s)) ? 0 : WriteFailedCode(s);
}
