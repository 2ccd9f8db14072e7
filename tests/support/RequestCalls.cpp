#include "tests/support/RequestCalls.h"

#include <mutex>
#include <utility>

#include "session/Globals.h"
#include "session/ZQClient.h"

namespace zqtest {

std::string Expected::Frame(size_t nLength) const {
    EXPECT_EQ(m_str.size(), nLength) << "the runs do not add up to the frame";
    std::string str = m_str;
    str.resize(kFrameBufferSize, '\0');
    return str;
}

std::string FirstDifference(const std::string& a, const std::string& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return "first difference at offset " + std::to_string(i);
    return a.size() == b.size() ? "" : "lengths differ";
}

void ExpectFrame(const Outcome& o, int nCode, int32_t nLength, const std::string& strFrame,
                 const std::string& strCase) {
    EXPECT_EQ(o.nCode, nCode) << strCase;
    EXPECT_EQ(o.nSentLength, nLength) << strCase;
    EXPECT_TRUE(o.strSent == strFrame) << strCase << ": " << FirstDifference(o.strSent, strFrame);
}

std::string Describe(const std::vector<SlotText>& vSet) {
    std::string str;
    for (const SlotText& s : vSet) {
        str += "#" + std::to_string(s.nSlot) + "=";
        if (s.psz == nullptr) {
            str += "(null) ";
            continue;
        }
        std::string strText(s.psz);
        if (strText.size() > 8)
            strText = strText.substr(0, 3) + "(" + std::to_string(strText.size()) + " bytes)";
        str += "[";
        for (char c : strText) str += c == '\t' ? "\\t" : c == '\n' ? "\\n" : std::string(1, c);
        str += "] ";
    }
    return str;
}

void RequestTest::SetUp() {
    InitialGlobal();
    CallbackLog::Get().Clear();
}

void RequestTest::TearDown() { delete m_pClient; }

CZQClient* RequestTest::FreshClient(int nStatus) {
    delete m_pClient;
    m_pClient = nullptr;
    EXPECT_EQ(CreateClientInstance(&m_stTable, &m_pClient, "u1"), 0);
    m_pClient->SetStatus(nStatus);
    return m_pClient;
}

Outcome RequestTest::Read(CZQClient* pClient, int nCode) {
    Outcome o{nCode, 0, "", pClient->GetStatus()};
    std::lock_guard<std::mutex> lock(pClient->m_mtxSend);
    o.nSentLength = pClient->m_nLastSendLen;
    o.strSent.assign(reinterpret_cast<const char*>(pClient->m_szLastSendBuf), kFrameBufferSize);
    return o;
}

std::string IdentityField() {
    std::string str = g_pszMachineIdentity != nullptr ? g_pszMachineIdentity : "";
    str.resize(50, '\0');
    return str;
}

ScopedIdentity::ScopedIdentity(std::string strIdentity)
    : m_strIdentity(std::move(strIdentity)), m_pszSaved(g_pszMachineIdentity) {
    g_pszMachineIdentity = m_strIdentity.c_str();
}

ScopedIdentity::~ScopedIdentity() { g_pszMachineIdentity = m_pszSaved; }

}  // namespace zqtest
