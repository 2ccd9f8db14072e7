#include <gtest/gtest.h>

#include "protocol/Trim.h"

namespace {

struct TrimCase {
    std::string strIn;
    std::string strOut;
};

TEST(Trim, StripsExactlyTheSixWhiteSpaceBytes) {
    const TrimCase kCases[] = {
        {"", ""},
        {"\f\v\r\t\n ", ""},
        {" C\t", "C"},
        {"C C", "C C"},
        {"\n\r C \v\f", "C"},
        {"\x01" "A\x01", "\x01" "A\x01"},
        {"\xA0" "A\xA0", "\xA0" "A\xA0"},
        {"  \x01 ", "\x01"},
        {"abc", "abc"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Trim(c.strIn.c_str()), c.strOut) << "[" << c.strIn << "]";
}

TEST(Trim, LeavesTheInputAlone) {
    char aText[] = "  x  ";
    EXPECT_EQ(Trim(aText), "x");
    EXPECT_STREQ(aText, "  x  ");
}

}  // namespace
