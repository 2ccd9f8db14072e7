// The system's name lookup of the platform layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace {

// Windows fails every lookup made before its sockets have started, so the
// lookup starts them itself: a host may probe before InitialGlobal. Wine
// resolves without the start, hence the count rather than the result.
TEST(NameLookup, TheSystemsLookupStartsTheSocketInterfaceEachTime) {
    plat::SetNameLookup(nullptr);
    for (int i = 1; i <= 2; ++i) {
        const int nStarts = plat::SocketStartupCount();
        std::vector<uint32_t> vAddrs;
        ASSERT_TRUE(plat::LookupIPv4("127.0.0.1", vAddrs));
        ASSERT_EQ(vAddrs.size(), 1u);
        EXPECT_EQ(plat::InetNtoa(vAddrs[0]), "127.0.0.1");
        EXPECT_EQ(plat::SocketStartupCount(), nStarts + 1) << "lookup " << i;
    }
}

}  // namespace
