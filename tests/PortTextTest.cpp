#include <gtest/gtest.h>

#include "Windows/PortText.h"

namespace {

TEST(PortText, ReadAsAtoiReadsItThenTheLow16BitsOfTheValue) {
    struct Case {
        const char* pszText;
        uint16_t uPort;
    };
    const Case kCases[] = {
        {"443", 443},
        {"abc", 0},
        {"", 0},
        {"70000", 4464},
        {" \t\n\v\f\r+80x", 80},
        {"-1", 65535},
        {"+-5", 0},
        {"- 5", 0},
        {"0x50", 0},
        {"2147483648", 0},
        {"-2147483649", 65535},
        // Past the range of long: the low bits of the value itself, not of a
        // clamped one.
        {"18446744073709551617", 1},
        {"-18446744073709551617", 65535},
        {"123456789012345678901", 27701},
    };
    for (const Case& c : kCases) EXPECT_EQ(PortFromText(c.pszText), c.uPort) << "[" << c.pszText << "]";
}

}  // namespace
