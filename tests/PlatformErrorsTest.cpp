// Socket errors of this platform in the Windows Sockets numbering, so that
// connect failures read as they do on the target platform.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/Platform.h"

namespace {

// Linux maps errno onto the Windows Sockets numbers; Windows has them natively
// and no mapping to test.
#ifndef _WIN32
TEST(PlatformErrors, SocketConditionsTakeTheirWindowsSocketsNumbers) {
    const std::pair<int, int> kCases[] = {
        {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060},   {ECONNRESET, 10054}, {ENETUNREACH, 10051},
        {EHOSTUNREACH, 10065}, {EWOULDBLOCK, 10035}, {EISCONN, 10056},    {EMFILE, 10024},
    };
    for (const auto& [nErrno, nWsa] : kCases) EXPECT_EQ(plat::WsaErrorFromErrno(nErrno), nWsa) << nErrno;
}
#endif

TEST(PlatformErrors, TheCLibraryKnowsNoWindowsSocketsNumber) {
    EXPECT_EQ(plat::ErrorText(10061), "Unknown error");
    EXPECT_EQ(plat::ErrorText(11031), "Unknown error");
}

}  // namespace
