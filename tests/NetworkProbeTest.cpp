// DetectNetwork and the single probe under it, with real connects to loopback
// ports that listen and ports that refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Windows/NetworkProbe.h"
#include "ZQProxyLib.h"
#include "platform/Platform.h"
#include "protocol/Cp950Texts.h"
#include "session/Settings.h"
#include "tests/support/Descriptors.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestSockets.h"

namespace {

using zqtest::LoopbackPort;

struct Report {
    std::thread::id idThread;
    std::string strText;
};
std::vector<Report> g_vReports;

void ZQ_CALL OnReport(const char* pszReport) { g_vReports.push_back({std::this_thread::get_id(), pszReport}); }

const std::string kHead = "LibVer=1.0.7, ";
const std::string kSuccess = ", Socket connect success";
const std::string kRefused = ", Socket connect error: -1, 10061, Unknown error";

std::string NoAddress(const std::string& strHost) {
    return strHost + ", GetIP failed: " + kGetIPMessageB + strHost;
}

// The outcomes of a report, each without its closing ";", in sorted order; the
// table's order is its own.
std::vector<std::string> Outcomes(const std::string& strReport) {
    std::vector<std::string> v;
    if (strReport.compare(0, kHead.size(), kHead) != 0) return {"<no head>"};
    std::string strRest = strReport.substr(kHead.size());
    size_t nPos;
    while ((nPos = strRest.find(';')) != std::string::npos) {
        v.push_back(strRest.substr(0, nPos));
        strRest.erase(0, nPos + 1);
    }
    if (!strRest.empty()) v.push_back("<unterminated> " + strRest);
    std::sort(v.begin(), v.end());
    return v;
}

class NetworkProbe : public ::testing::Test {
protected:
    void SetUp() override {
        g_vReports.clear();
        plat::SetNameLookup(zqtest::LoopbackLookup);
        zq::SetHostNameSuffix(".com.tw");
    }
    void TearDown() override { plat::SetNameLookup(nullptr); }

    LoopbackPort m_listening{LoopbackPort::Mode::Listening};
    LoopbackPort m_refusing{LoopbackPort::Mode::Refusing};
};

TEST_F(NetworkProbe, ListsAndTheirReports) {
    const std::string L = m_listening.PortText();
    const std::string C = m_refusing.PortText();
    const std::string strWrapped = std::to_string(m_listening.Port() + 65536);
    struct Case {
        std::string strList;
        int nResult;
        std::vector<std::string> vOutcomes;  // for -1: the text after the head
        size_t nConnects;                    // to the listening port
    };
    const Case kCases[] = {
        {"", -1, {"Wrong format. Param: "}, 0},
        {"abc", -1, {"Wrong format. Param: abc"}, 0},
        {"abc;", -1, {"Wrong format. Param: "}, 0},
        {";;", -1, {"Wrong format. Param: "}, 0},
        {"abc;def", -1, {"Wrong format. Param: def"}, 0},
        {"x;127.0.0.1:" + L, 0, {"127.0.0.1:" + L + kSuccess}, 1},
        {"127.0.0.1:" + C, 0, {"127.0.0.1:" + C + kRefused}, 0},
        // The first port of a host wins.
        {"127.0.0.1:" + L + ";127.0.0.1:" + C, 0, {"127.0.0.1:" + L + kSuccess}, 1},
        // Every colon ends a host: '80:90' is a port text, and '80' a host too.
        {"127.0.0.1:" + L + ":90", 0, {"127.0.0.1:" + L + ":90" + kSuccess, NoAddress(L)}, 1},
        {":" + L, 0, {NoAddress("")}, 0},
        {"127.0.0.1:", 0, {"127.0.0.1:" + kRefused}, 0},  // port 0
        {"127.0.0.1:" + strWrapped, 0, {"127.0.0.1:" + strWrapped + kSuccess}, 1},
        {" 127.0.0.1:" + L, 0, {NoAddress(" 127.0.0.1")}, 0},
        {"a:1;b:2", 0, {NoAddress("a"), NoAddress("b")}, 0},
        {"a:1;b:2;", 0, {NoAddress("a"), NoAddress("b")}, 0},
        {"https://127.0.0.1:" + L, 0, {NoAddress("//127.0.0.1"), NoAddress("https")}, 0},
        {"proxy.test.com.tw:" + L + ";127.0.0.1 1:" + C, 0,
         {"127.0.0.1 1:" + C + kRefused, "proxy.test.com.tw:" + L + kSuccess}, 1},
    };
    for (const Case& c : kCases) {
        g_vReports.clear();
        const int nDescriptors = zqtest::OpenDescriptorCount();
        EXPECT_EQ(DetectNetwork(OnReport, c.strList.c_str()), c.nResult) << "[" << c.strList << "]";
        ASSERT_EQ(g_vReports.size(), 1u) << "[" << c.strList << "]";
        EXPECT_EQ(g_vReports[0].idThread, std::this_thread::get_id());
        const std::string& strReport = g_vReports[0].strText;
        if (c.nResult == -1) {
            EXPECT_EQ(strReport, kHead + c.vOutcomes[0]);
        } else {
            std::vector<std::string> vExpected = c.vOutcomes;
            std::sort(vExpected.begin(), vExpected.end());
            EXPECT_EQ(Outcomes(strReport), vExpected) << "[" << c.strList << "] " << strReport;
        }
        // Each probe's socket is closed before the call returns.
        EXPECT_EQ(m_listening.AcceptWaiting(), std::vector<bool>(c.nConnects, true)) << "[" << c.strList << "]";
        EXPECT_EQ(zqtest::OpenDescriptorCount(), nDescriptors) << "[" << c.strList << "]";
    }
}

TEST_F(NetworkProbe, NullListIsEmptyAndNullCallbackStillProbes) {
    EXPECT_EQ(DetectNetwork(OnReport, nullptr), -1);
    ASSERT_EQ(g_vReports.size(), 1u);
    EXPECT_EQ(g_vReports[0].strText, kHead + "Wrong format. Param: ");

    g_vReports.clear();
    EXPECT_EQ(DetectNetwork(nullptr, ("127.0.0.1:" + m_listening.PortText()).c_str()), 0);
    EXPECT_EQ(m_listening.AcceptWaiting(), std::vector<bool>{true});
    EXPECT_EQ(DetectNetwork(nullptr, "abc"), -1);
    EXPECT_TRUE(g_vReports.empty());
}

TEST_F(NetworkProbe, NoSocketIsThatHostsOutcome) {
    if (!zqtest::kCanExhaustDescriptors)
        GTEST_SKIP() << "Windows has no limit on open sockets that a test could lower";
    const std::string strList = "127.0.0.1:" + m_listening.PortText();
    // What is made once per process (patterns, the sanitizers' caches) must not
    // be made while no descriptor can be had.
    ASSERT_EQ(DetectNetwork(nullptr, strList.c_str()), 0);
    int nResult;
    {
        zqtest::DescriptorsExhausted noMore;
        nResult = DetectNetwork(OnReport, strList.c_str());
    }
    EXPECT_EQ(nResult, 0);
    ASSERT_EQ(g_vReports.size(), 1u);
    EXPECT_EQ(g_vReports[0].strText, kHead + strList + ", Socket failed: -1, 10024, Unknown error;");
}

// The offline probe closes the socket itself, after its record.
TEST_F(NetworkProbe, ProbeServerLeavesItsSocketOpenForTheCaller) {
    struct Case {
        std::string strServer;
        std::string strPort;
        std::string strOutcome;
        bool bSocket;
    };
    const std::string L = m_listening.PortText();
    const std::string C = m_refusing.PortText();
    const Case kCases[] = {
        {"127.0.0.1", L, "127.0.0.1:" + L + kSuccess + ";", true},
        {"127.0.0.1", C, "127.0.0.1:" + C + kRefused + ";", true},
        {"nowhere", L, NoAddress("nowhere") + ";", false},
    };
    for (const Case& c : kCases) {
        const int nStarts = plat::SocketStartupCount();
        plat::Socket nSocket = 12345;
        EXPECT_EQ(ProbeServer(c.strServer, c.strPort, nSocket), c.strOutcome);
        // One more start for every probe that has an address, never cleaned up.
        EXPECT_EQ(plat::SocketStartupCount(), nStarts + (c.bSocket ? 1 : 0));
        if (!c.bSocket) {
            EXPECT_EQ(nSocket, plat::kInvalidSocket);
            continue;
        }
        ASSERT_NE(nSocket, plat::kInvalidSocket);
        EXPECT_EQ(zqtest::PeerPort(nSocket), c.strPort == L ? m_listening.Port() : 0);
        EXPECT_EQ(plat::CloseSocket(nSocket), 0);
    }
    EXPECT_EQ(m_listening.AcceptWaiting(), std::vector<bool>{true});
}

}  // namespace
