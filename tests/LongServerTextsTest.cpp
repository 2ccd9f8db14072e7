// Server texts long enough to have overflowed a recursive matcher's stack or
// to have stalled a backtracking one, through every export that reads them,
// each on a thread with a small stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Windows/ServerAddress.h"
#include "ZQProxyLib.h"
#include "protocol/Cp950Texts.h"
#include "session/Settings.h"
#include "session/ZQClient.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/SmallStack.h"

namespace {

using zqtest::CallbackLog;
using zqtest::RunOnSmallStack;

constexpr size_t kStack = 256 * 1024;

struct Case {
    const char* pszName;
    std::string strServer;
    std::string strReason;  // what GetIP appends
    bool bListable;         // a probe list cannot hold "://"
};

std::vector<Case> Cases() {
    const std::string strLetters(50000, 'q');
    const std::string strDigits200 = std::string(200, '7') + "x";
    const std::string strDigits60k = std::string(60000, '7') + "x";
    return {
        {"scheme and 50,000 letters", "https://" + strLetters, kGetIPMessageA + strLetters, false},
        {"50,000 letters", strLetters, kGetIPMessageB + strLetters, true},
        {"200 digits and x", strDigits200, kGetIPMessageB + strDigits200, true},
        {"60,000 digits and x", strDigits60k, kGetIPMessageB + strDigits60k, true},
    };
}

std::vector<std::string> g_vReports;
void ZQ_CALL OnReport(const char* pszReport) { g_vReports.push_back(pszReport); }

class LongServerTexts : public ::testing::Test {
protected:
    void SetUp() override {
        zq::SetHostNameSuffix(".com.tw");
        InitialGlobal();
        CallbackLog::Get().Clear();
        g_vReports.clear();
    }
};

TEST_F(LongServerTexts, GetIPRefusesThem) {
    for (const Case& c : Cases()) {
        std::string strIP = "unset", strError;
        RunOnSmallStack(kStack, [&] { strIP = GetIP(c.strServer, strError); });
        EXPECT_EQ(strIP, "") << c.pszName;
        EXPECT_TRUE(strError == c.strReason) << c.pszName;  // no 50 KB dump on failure
    }
}

TEST_F(LongServerTexts, ProxyConnectReturns6WithTheReason) {
    EventHandlerTable stTable = zqtest::RecordingTable();
    for (const Case& c : Cases()) {
        CallbackLog::Get().Clear();
        CZQClient* p = nullptr;
        ASSERT_EQ(CreateClientInstance(&stTable, &p, "long1"), 0);
        int nResult = -1;
        RunOnSmallStack(kStack, [&] { nResult = ProxyConnect(p, c.strServer.c_str(), "443"); });
        EXPECT_EQ(nResult, 6) << c.pszName;
        EXPECT_EQ(IsConnect(p), 0) << c.pszName;
        const auto v = CallbackLog::Get().Of("record_event_handler");
        ASSERT_EQ(v.size(), 1u) << c.pszName;
        EXPECT_EQ(v[0].vArgs.at(0), "2");
        EXPECT_TRUE(v[0].vArgs.at(1) == "LibVer=1.0.7, GetLastError(ProxyConnect)=" + c.strReason)
            << c.pszName;
        CloseByInstance(p);
        delete p;
    }
}

TEST_F(LongServerTexts, DetectNetworkReportsTheReason) {
    for (const Case& c : Cases()) {
        if (!c.bListable) continue;
        g_vReports.clear();
        const std::string strList = c.strServer + ":80";
        int nResult = 1;
        RunOnSmallStack(kStack, [&] { nResult = DetectNetwork(OnReport, strList.c_str()); });
        EXPECT_EQ(nResult, 0) << c.pszName;
        ASSERT_EQ(g_vReports.size(), 1u) << c.pszName;
        EXPECT_TRUE(g_vReports[0] ==
                    "LibVer=1.0.7, " + c.strServer + ", GetIP failed: " + c.strReason + ";")
            << c.pszName;
    }
}

}  // namespace
