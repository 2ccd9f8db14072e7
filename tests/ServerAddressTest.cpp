#include <gtest/gtest.h>

#include <mutex>

#include "Windows/ServerAddress.h"
#include "platform/Platform.h"
#include "protocol/Cp950Texts.h"
#include "session/Settings.h"

namespace {

std::vector<std::string> g_vLookedUp;

// Names of the fixture: one host name with the suffix, and numeric texts.
bool FixedLookup(const std::string& strName, std::vector<uint32_t>& vAddrs) {
    g_vLookedUp.push_back(strName);
    if (strName == "proxy.broker.com.tw") {
        vAddrs = {plat::InetAddr("10.20.30.40"), plat::InetAddr("10.20.30.41")};
        return true;
    }
    const uint32_t u = plat::InetAddr(strName.c_str());
    if (u == 0xFFFFFFFFu) return false;
    vAddrs = {u};
    return true;
}

class GetIPTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_vLookedUp.clear();
        plat::SetNameLookup(FixedLookup);
        zq::SetHostNameSuffix(".com.tw");
    }
    void TearDown() override { plat::SetNameLookup(nullptr); }
};

const std::string kA = kGetIPMessageA;
const std::string kB = kGetIPMessageB;
const std::string kC = kGetIPMessageC;
const std::string kCHost = kGetIPMessageCHost;

TEST_F(GetIPTest, ServerTextForms) {
    struct Case {
        std::string strServer;
        std::string strIP;       // empty: refused
        std::string strMessage;  // appended on a refusal
        std::vector<std::string> vLookups;
    };
    const Case kCases[] = {
        {"1.2.3.4", "1.2.3.4", "", {}},
        {"1.2.3.4 8080", "1.2.3.4", "", {}},
        {"1.2.3.4:8080", "1.2.3.4", "", {"1.2.3.4"}},
        {"http://1.2.3.4/orders", "1.2.3.4", "", {}},
        {"https://1.2.3.4/", "1.2.3.4", "", {}},
        {"https://1.2.3.4", "", kA + "1.2.3.4", {}},
        {"http://1.2.3.4:443/x", "", kA + "1.2.3.4:443/x", {}},
        {"proxy.broker.com.tw", "10.20.30.40", "", {"proxy.broker.com.tw"}},
        {"proxy.broker.com.tw:443", "10.20.30.40", "", {"proxy.broker.com.tw"}},
        {"https://proxy.broker.com.tw/login", "10.20.30.40", "", {"proxy.broker.com.tw"}},
        {"nowhere.com.tw/x", "", kC + "nowhere.com.tw/x" + kCHost + "nowhere.com.tw",
         {"nowhere.com.tw"}},
        {"proxy.broker.example", "", kB + "proxy.broker.example", {}},
        {"", "", kB, {}},
        {"1.2.3.4/x", "", kB + "1.2.3.4/x", {}},
        {"HTTPS://1.2.3.4/", "", kB + "HTTPS://1.2.3.4/", {}},
        {" 1.2.3.4", "", kB + " 1.2.3.4", {}},
        {"1a2b3c4", "1a2b3c4", "", {}},
        {"1 2 3 4 80", "1", "", {}},
        {"1.2.3.4\t80", "1.2.3.4\t80", "", {}},
        {"1a2b3c4:80", "", kC + "1a2b3c4:80" + kCHost + "1a2b3c4", {"1a2b3c4"}},
    };
    for (const auto& c : kCases) {
        g_vLookedUp.clear();
        std::string strError;
        EXPECT_EQ(GetIP(c.strServer, strError), c.strIP) << "[" << c.strServer << "]";
        EXPECT_EQ(strError, c.strMessage) << "[" << c.strServer << "]";
        EXPECT_EQ(g_vLookedUp, c.vLookups) << "[" << c.strServer << "]";
    }
}

TEST_F(GetIPTest, RefusalAppendsToTheCallersText) {
    std::string strError = "earlier;";
    EXPECT_EQ(GetIP("nothing", strError), "");
    EXPECT_EQ(strError, "earlier;" + kB + "nothing");
}

TEST_F(GetIPTest, SuffixIsASetting) {
    zq::SetHostNameSuffix(".broker.example");
    std::string strError;
    EXPECT_EQ(GetIP("proxy.broker.com.tw", strError), "");
    EXPECT_EQ(strError, kB + "proxy.broker.com.tw");
    strError.clear();
    EXPECT_EQ(GetIP("a.broker.example", strError), "");  // found suffix, lookup fails
    EXPECT_EQ(strError, kC + "a.broker.example" + kCHost + "a.broker.example");
}

TEST(GetIPSystemLookup, NumericTextResolvesToItself) {
    std::string strError;
    EXPECT_EQ(GetIP("127.0.0.1:443", strError), "127.0.0.1");
    EXPECT_EQ(strError, "");
}

}  // namespace
