// No record and no reason text shows the credentials of a login request: every
// printed copy of a login frame stops after its first text, while the frame
// itself is kept whole.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ZQProxyLib.h"
#include "session/ZQClient.h"
#include "tests/support/CallbackLog.h"

namespace {

using zqtest::CallbackLog;

const std::string kFirst = "ABCDEFGHIJ";  // #1 at its full width: no zero byte before offset 12
constexpr char kSecret = '\xA5';         // every byte of every later text

struct Login {
    const char* pszName;
    unsigned char uType;
    int32_t nLength;
    int nWriteFailed;
    int (*pfnSend)(CZQClient*, const std::vector<std::string>&);
    std::vector<size_t> vWidths;  // of #1 onwards
};

template <class Record, int (ZQ_CALL* Export)(const Record*)>
int SendWith(CZQClient* pClient, const std::vector<std::string>& vTexts) {
    Record r{pClient, {}};
    for (size_t i = 0; i < vTexts.size(); ++i) r.apszText[i] = vTexts[i].c_str();
    return Export(&r);
}

const Login kLogins[] = {
    {"InitializeWithPass", 0x20, 3651, 12, SendWith<LoginWithPassRecord, InitializeWithPass>,
     {10, 1, 50, 10, 2, 1, 30, 20, 2750, 250, 256, 2}},
    {"InitializeWithSession", 0x22, 371, 5, SendWith<LoginWithSessionRecord, InitializeWithSession>,
     {10, 100, 2}},
    {"UpdateTokenWithSession", 0x24, 371, 5,
     SendWith<LoginWithSessionRecord, UpdateTokenWithSession>, {10, 100, 2}},
};

TEST(LoginCredentials, NoRecordOrReasonShowsTheTextsAfterTheFirst) {
    InitialGlobal();
    EventHandlerTable stTable = zqtest::RecordingTable();
    for (const Login& l : kLogins) {
        SCOPED_TRACE(l.pszName);
        CallbackLog::Get().Clear();
        CZQClient* pClient = nullptr;
        ASSERT_EQ(CreateClientInstance(&stTable, &pClient, "u1"), 0);
        pClient->m_bIsSwitchOn = true;
        std::vector<std::string> vTexts = {kFirst};
        for (size_t i = 1; i < l.vWidths.size(); ++i) vTexts.emplace_back(l.vWidths[i], kSecret);

        // Never connected: the write fails, leaving a reason for the offline probe.
        EXPECT_EQ(l.pfnSend(pClient, vTexts), l.nWriteFailed);
        const std::string strShown = std::string("\x1B") + static_cast<char>(l.uType) + kFirst;
        const std::string strLen = "], Len[" + std::to_string(l.nLength) + "]";
        std::string strReason;
        {
            std::lock_guard<std::mutex> lock(pClient->m_mtxOffline);
            strReason = pClient->m_strOfflineReason;
        }
        EXPECT_EQ(strReason, "SSLSendAll_SetOffline[U1], SendBuf[" + strShown + strLen +
                                 ", SSL_get_error: 1");
        const std::string strRecord = "SSLSendAll[U1], SendBuf[" + strShown + strLen;
        EXPECT_EQ(CallbackLog::Get().RecordsContaining(strRecord).size(), 1u);
        // A going-disconnect notice prints the last frame sent; the latch that
        // the failed write closed is opened again as a new link would find it.
        pClient->m_bDisconnectSeen = false;
        const unsigned char kReason[] = {'1'};
        pClient->GoingDisconnectEvent(kReason);
        EXPECT_EQ(
            CallbackLog::Get().RecordsContaining("LastSendBuf[" + strShown + strLen).size(), 1u);

        for (const auto& c : CallbackLog::Get().All())
            for (const std::string& strArg : c.vArgs)
                EXPECT_EQ(strArg.find(kSecret), std::string::npos) << c.strSlot << ": " << strArg;
        EXPECT_EQ(strReason.find(kSecret), std::string::npos);
        // The frame itself is whole.
        {
            std::lock_guard<std::mutex> lock(pClient->m_mtxSend);
            EXPECT_EQ(pClient->m_nLastSendLen, l.nLength);
            EXPECT_EQ(pClient->m_szLastSendBuf[13], static_cast<unsigned char>(kSecret));
        }
        delete pClient;
    }
}

}  // namespace
