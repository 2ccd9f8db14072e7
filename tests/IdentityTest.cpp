#include <gtest/gtest.h>

#include <cstring>

#include "platform/Platform.h"
#include "session/Globals.h"

namespace {

std::vector<plat::Adapter> g_vAdapters;
int g_nAdapterResult = 0;
const char* g_pszHostName = "host";

int FixedAdapters(std::vector<plat::Adapter>& v) {
    v = g_vAdapters;
    return g_nAdapterResult;
}

int FixedHostName(char* pszBuf, size_t nLen) {
    if (g_pszHostName == nullptr) return -1;
    std::strncpy(pszBuf, g_pszHostName, nLen);
    return 0;
}

plat::Adapter MakeAdapter(int nStatus, std::vector<bool> vGateways, unsigned char bFirst,
                          unsigned nLength = 6) {
    plat::Adapter a;
    a.nOperStatus = nStatus;
    a.vGatewayHasAddress = std::move(vGateways);
    for (int i = 0; i < 8; ++i) a.abHardware[i] = static_cast<unsigned char>(bFirst + i);
    a.nHardwareLength = nLength;
    return a;
}

class Identity : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetAdapterSource(FixedAdapters);
        plat::SetHostNameSource(FixedHostName);
        g_vAdapters.clear();
        g_nAdapterResult = 0;
        g_pszHostName = "host";
    }
    void TearDown() override {
        plat::SetAdapterSource(nullptr);
        plat::SetHostNameSource(nullptr);
    }
};

constexpr int kUp = plat::kOperStatusUp;
constexpr int kDown = plat::kOperStatusDown;

TEST_F(Identity, FirstAdapterThatIsUpWithAGatewayAddress) {
    struct Case {
        const char* pszWhat;
        std::vector<plat::Adapter> vAdapters;
        std::string strIdentity;
    };
    const Case kCases[] = {
        {"up with a gateway", {MakeAdapter(kUp, {true}, 0xA0)}, "A0:A1:A2:A3:A4:A5"},
        {"up without gateway, then down with one, then a qualifying one",
         {MakeAdapter(kUp, {}, 0x10), MakeAdapter(kDown, {true}, 0x20),
          MakeAdapter(kUp, {true}, 0x30)},
         "30:31:32:33:34:35"},
        {"first gateway entry without address, second with one",
         {MakeAdapter(kUp, {false, true}, 0x40)}, "40:41:42:43:44:45"},
        {"only gateway entries without address", {MakeAdapter(kUp, {false}, 0x40)}, "host"},
        {"two qualify: the earlier wins",
         {MakeAdapter(kUp, {true}, 0x01), MakeAdapter(kUp, {true}, 0x02)}, "01:02:03:04:05:06"},
        {"short hardware address still gives six pairs", {MakeAdapter(kUp, {true}, 0xF0, 4)},
         "F0:F1:F2:F3:F4:F5"},
        {"long hardware address gives the first six", {MakeAdapter(kUp, {true}, 0x0A, 8)},
         "0A:0B:0C:0D:0E:0F"},
        {"none qualifies", {MakeAdapter(kDown, {}, 0x01)}, "host"},
        {"empty list", {}, "host"},
    };
    for (const auto& c : kCases) {
        g_vAdapters = c.vAdapters;
        EXPECT_EQ(GetMachineIdentity(), c.strIdentity) << c.pszWhat;
    }
}

TEST_F(Identity, UnreadableAdapterListFallsBackToTheHostName) {
    g_vAdapters = {MakeAdapter(kUp, {true}, 0xA0)};
    g_nAdapterResult = 1;
    EXPECT_EQ(GetMachineIdentity(), "host");
}

TEST_F(Identity, HostNameForms) {
    struct Case {
        const char* pszHost;
        const char* pszIdentity;
    };
    const Case kCases[] = {
        {"trader01", "trader01"},
        {"trader01.branch.example", "trader01"},
        {".hidden", ""},
        {"my pc", "my%20pc"},
        {"caf\xE9", "caf%E9"},
        {"A-z_0~9", "A-z_0~9"},
        {nullptr, "GetClientHostNameFail"},
    };
    for (const auto& c : kCases) {
        g_pszHostName = c.pszHost;
        EXPECT_EQ(GetMachineIdentity(), c.pszIdentity) << (c.pszHost ? c.pszHost : "(fails)");
    }
}

TEST(UrlEncode, KeepsUnreservedAndEncodesEveryOtherByte) {
    EXPECT_EQ(UrlEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(UrlEncode(" "), "%20");
    EXPECT_EQ(UrlEncode("\xE9"), "%E9");
    EXPECT_EQ(UrlEncode("a/b:c\x01\xFF"), "a%2Fb%3Ac%01%FF");
    EXPECT_EQ(UrlEncode(""), "");
}

}  // namespace
