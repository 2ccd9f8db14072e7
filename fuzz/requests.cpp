// Every login and order export over its request tables, with null, empty,
// maximal, over-long, code-like and arbitrary texts, called as a host calls it
// on a client that never connected.
//
// The input: one byte picks the export, one byte the case flags, then a
// selector per text slot (with the bytes it consumes). The result must be the
// code the tables' documented rules give; a request that passes them must hand
// exactly its frame to the link: the header, each text cut to its field, the
// machine identity, the constant bytes and zeros everywhere else. A record of a
// sent login shows no more than its first 12 bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "ZQProxyLib.h"
#include "orders/FuturesOrders.h"
#include "orders/OverseaBondOrders.h"
#include "orders/OverseaFuturesOrders.h"
#include "orders/OverseaStockOrders.h"
#include "orders/SplitOrders.h"
#include "orders/StockOrders.h"
#include "protocol/LoginRequests.h"
#include "protocol/Trim.h"
#include "session/Globals.h"
#include "session/ZQClient.h"

namespace {

constexpr size_t kMaxTexts = 64;

using CallFn = int (*)(CZQClient* pClient, const char* const* apszText, bool bNullRecord);

// Builds the export's record from the texts and calls the export.
template <class Record, int(ZQ_CALL* pfn)(const Record*)>
int CallExport(CZQClient* pClient, const char* const* apszText, bool bNullRecord) {
    if (bNullRecord) return pfn(nullptr);
    Record r{pClient, {}};
    for (size_t i = 0; i < std::size(r.apszText); ++i) r.apszText[i] = apszText[i];
    return pfn(&r);
}

template <class Record>
constexpr size_t TextCount() {
    return std::size(Record{}.apszText);
}

struct Export {
    const char* pszName;
    const RequestTables& s;
    size_t nTexts;
    CallFn pfnCall;
};

#define ZQ_EXPORT(fn, tables, Record) \
    Export { #fn, tables, TextCount<Record>(), &CallExport<Record, fn> }

const Export kExports[] = {
    ZQ_EXPORT(InitializeWithPass, kInitializeWithPass, LoginWithPassRecord),
    ZQ_EXPORT(InitializeWithSession, kInitializeWithSession, LoginWithSessionRecord),
    ZQ_EXPORT(UpdateTokenWithSession, kUpdateTokenWithSession, LoginWithSessionRecord),
    ZQ_EXPORT(SendStockOrder, kStockOrder, StockOrderRecord),
    ZQ_EXPORT(SendStockAlter, kStockAlter, StockOrderRecord),
    ZQ_EXPORT(SendPreAlterStock, kPreAlterStock, StockOrderRecord),
    ZQ_EXPORT(SendFuturesOptionOrder, kFuturesOptionOrder, FuturesOrderRecord),
    ZQ_EXPORT(SendFuturesOptionAlter, kFuturesOptionAlter, FuturesOrderRecord),
    ZQ_EXPORT(SendFuturesOptionAlterBySeqno, kFuturesOptionAlterBySeqno, FuturesOrderRecord),
    ZQ_EXPORT(SendFuturesOptionAlterByBookno, kFuturesOptionAlterByBookno, FuturesOrderRecord),
    ZQ_EXPORT(SendPreAlterFutures, kPreAlterFutures, FuturesOrderRecord),
    ZQ_EXPORT(SendOverseaStockOrder, kOverseaStockOrder, OverseaStockOrderRecord),
    ZQ_EXPORT(SendOSPreOrderParam, kOSPreOrderParam, OverseaStockOrderRecord),
    ZQ_EXPORT(SendOverseaFuturesOrder, kOverseaFuturesOrder, OverseaFuturesOrderRecord),
    ZQ_EXPORT(SendOverseaFuturesAlter, kOverseaFuturesAlter, OverseaFuturesOrderRecord),
    ZQ_EXPORT(SendOFPreOrderParam, kOFPreOrderParam, OverseaFuturesOrderRecord),
    ZQ_EXPORT(SendOverseaBondOrder, kOverseaBondOrder, OverseaBondOrderRecord),
    ZQ_EXPORT(SendSplitOrder, kSplitOrder, SplitOrderRecord),
};

#undef ZQ_EXPORT

[[noreturn]] void Fail(const Export& e, const std::string& strWhat) {
    std::fprintf(stderr, "%s: %s\n", e.pszName, strWhat.c_str());
    std::abort();
}

// ---- reading the input ------------------------------------------------------

class Input {
public:
    Input(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    uint8_t Byte() { return m_i < m_n ? m_p[m_i++] : 0; }
    // Up to nMax bytes, stopping at the end or a zero byte: a C string's text.
    std::string Text(size_t nMax) {
        std::string str;
        while (str.size() < nMax && m_i < m_n && m_p[m_i] != 0) str += static_cast<char>(m_p[m_i++]);
        return str;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_i = 0;
};

// The widest bound the tables put on a slot: its rule's maximum, else its
// field's width, else 1.
size_t Bound(const RequestTables& s, int nSlot) {
    for (const FieldRule& r : s.rules)
        if (r.nSlot == nSlot) return static_cast<size_t>(r.nMax);
    for (const FieldCopy& f : s.fields)
        if (f.nSlot == nSlot) return static_cast<size_t>(f.nWidth);
    return 1;
}

// The codes the conditions compare a slot with.
std::vector<const char*> CodesOf(const RequestTables& s, int nSlot) {
    std::vector<const char*> v;
    for (const FieldRule& r : s.rules)
        for (const Comparison& c : r.stWhen.aAll)
            if (c.nSlot == nSlot)
                for (const char* psz : c.apszCodes)
                    if (psz != nullptr) v.push_back(psz);
    return v;
}

// One slot's text from a selector; false leaves the slot null.
bool MakeText(const RequestTables& s, int nSlot, Input& in, std::string& str) {
    const size_t nBound = Bound(s, nSlot);
    const uint8_t uSelector = in.Byte();
    switch (uSelector % 8) {
        case 0: return false;
        case 1: str.clear(); break;
        case 2: str.assign(nBound, static_cast<char>('0' + uSelector / 8 % 10)); break;
        case 3: str.assign(nBound + 1, 'x'); break;
        case 4: {  // a condition's code, perhaps between blanks that Trim drops
            const std::vector<const char*> v = CodesOf(s, nSlot);
            str = v.empty() ? "0" : v[in.Byte() % v.size()];
            if (uSelector & 0x08) str = " " + str;
            if (uSelector & 0x10) str += "\t";
            break;
        }
        case 5: str = in.Text(in.Byte() % (nBound + 2)); break;
        case 6: str.assign(in.Byte() % 3 + 1, ' '); break;  // present, empty once trimmed
        default: str = in.Text(1); break;
    }
    return true;
}

// ---- what the tables say ----------------------------------------------------

const char* TextOf(const char* const* apsz, int nSlot) { return apsz[nSlot - 1]; }

bool Holds(const Condition& c, const char* const* apsz) {
    for (const Comparison& cmp : c.aAll) {
        if (cmp.nSlot == 0) break;
        const char* psz = TextOf(apsz, cmp.nSlot);
        bool bEqual = false;
        for (const char* pszCode : cmp.apszCodes)
            bEqual = bEqual || (psz != nullptr && pszCode != nullptr && Trim(psz) == pszCode);
        if (!bEqual) return false;
    }
    return true;
}

bool RulePasses(const FieldRule& r, const char* const* apsz) {
    if (r.stWhen.nOnlyIfFilled != 0) {
        const char* pszGate = TextOf(apsz, r.stWhen.nOnlyIfFilled);
        if (pszGate == nullptr || *pszGate == '\0') return true;
    }
    const char* psz = TextOf(apsz, r.nSlot);
    const bool bRequired = r.eShape == Shape::Required ||
                           (r.eShape == Shape::Conditional && Holds(r.stWhen, apsz));
    if (psz == nullptr || *psz == '\0') return !bRequired;
    return std::strlen(psz) <= static_cast<size_t>(r.nMax);
}

// The index of the first rule that fails, or the number of rules.
size_t FirstFailing(const RequestTables& s, const char* const* apsz) {
    size_t i = 0;
    while (i < s.rules.size() && RulePasses(s.rules[i], apsz)) ++i;
    return i;
}

std::string ExpectedFrame(const RequestTables& s, const char* const* apsz) {
    std::string str(kFrameBufferSize, '\0');
    str[0] = static_cast<char>(kEsc);
    str[1] = static_cast<char>(s.uType);
    for (const FieldCopy& f : s.fields) {
        const char* psz = f.nSlot == kMachineIdentity ? g_pszMachineIdentity : TextOf(apsz, f.nSlot);
        if (psz == nullptr) continue;
        const std::string strText(psz, strnlen(psz, static_cast<size_t>(f.nWidth)));
        str.replace(static_cast<size_t>(f.nOffset), strText.size(), strText);
    }
    for (const ConstantBytes& c : s.constants)
        str.replace(static_cast<size_t>(c.nOffset), c.svBytes.size(), std::string(c.svBytes));
    return str;
}

// ---- records ----------------------------------------------------------------

std::mutex g_mtxRecords;
std::vector<std::string> g_vRecords;

void ZQ_CALL OnRecord(const char*, const char*, const char* pszLine) {
    std::lock_guard<std::mutex> lock(g_mtxRecords);
    g_vRecords.emplace_back(pszLine);
}

// The frame bytes a record line or reason shows after "SendBuf[".
bool ShownSendBuf(const std::string& strLine, std::string& strShown) {
    const size_t nBegin = strLine.find("SendBuf[");
    const size_t nEnd = strLine.rfind("], Len[");
    if (nBegin == std::string::npos || nEnd == std::string::npos || nEnd < nBegin + 8) return false;
    strShown = strLine.substr(nBegin + 8, nEnd - nBegin - 8);
    return true;
}

bool IsLogin(const RequestTables& s) { return s.uType == 0x20 || s.uType == 0x22 || s.uType == 0x24; }

void CheckNoCredentials(const Export& e, const std::string& strLine) {
    std::string strShown;
    if (IsLogin(e.s) && ShownSendBuf(strLine, strShown) && strShown.size() > 12)
        Fail(e, "a login frame shown past its first 12 bytes: " + strLine);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitialGlobal();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    Input in(pData, nSize);
    const Export& e = kExports[in.Byte() % std::size(kExports)];
    const uint8_t uFlags = in.Byte();
    const bool bOffline = uFlags & 1;
    const bool bNullRecord = uFlags & 2;
    const bool bNullHandle = uFlags & 4;
    const bool bRecords = uFlags & 8;

    std::string astrText[kMaxTexts];
    const char* apszText[kMaxTexts] = {};
    for (size_t i = 0; i < e.nTexts; ++i)
        if (MakeText(e.s, static_cast<int>(i) + 1, in, astrText[i])) apszText[i] = astrText[i].c_str();

    EventHandlerTable stTable{};
    stTable.record_event_handler = OnRecord;
    CZQClient* pClient = nullptr;
    if (CreateClientInstance(&stTable, &pClient, "u1") != 0) Fail(e, "no client");
    pClient->m_bIsSwitchOn.store(bRecords);  // not the export, which writes a console line
    {
        std::lock_guard<std::mutex> lock(g_mtxRecords);
        g_vRecords.clear();
    }
    if (bOffline) pClient->SetStatus(3);
    const int nStatusBefore = pClient->GetStatus();

    const int nCode = e.pfnCall(bNullHandle ? nullptr : pClient, apszText, bNullRecord);

    const size_t nFailing = FirstFailing(e.s, apszText);
    int nExpected = WriteFailedCode(e.s);  // the client never connected
    if (bNullRecord || bNullHandle)
        nExpected = NullHandleCode(e.s);
    else if (nFailing < e.s.rules.size())
        nExpected = RuleCode(e.s, nFailing);
    if (nCode != nExpected)
        Fail(e, "code " + std::to_string(nCode) + ", the rules give " + std::to_string(nExpected));

    std::string strSent;
    int32_t nSentLength;
    std::string strReason;
    {
        std::lock_guard<std::mutex> lock(pClient->m_mtxSend);
        nSentLength = pClient->m_nLastSendLen;
        strSent.assign(reinterpret_cast<const char*>(pClient->m_szLastSendBuf), kFrameBufferSize);
    }
    {
        std::lock_guard<std::mutex> lock(pClient->m_mtxOffline);
        strReason = pClient->m_strOfflineReason;
    }
    if (nExpected == WriteFailedCode(e.s)) {
        if (nSentLength != FrameLength(e.s)) Fail(e, "frame length " + std::to_string(nSentLength));
        if (strSent != ExpectedFrame(e.s, apszText)) Fail(e, "frame differs from its layout");
        if (pClient->GetStatus() != 3) Fail(e, "a failed write that left the client online");
    } else {
        if (nSentLength != 0) Fail(e, "a refused request handed a frame to the link");
        if (pClient->GetStatus() != nStatusBefore) Fail(e, "a refused request changed the status");
    }
    CheckNoCredentials(e, strReason);
    {
        std::lock_guard<std::mutex> lock(g_mtxRecords);
        for (const std::string& strLine : g_vRecords) CheckNoCredentials(e, strLine);
    }
    delete pClient;
    return 0;
}
