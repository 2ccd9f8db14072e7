#include "tests/support/OverseaOrderCases.h"

namespace zqtest {

const std::vector<SlotCase>& SharedOverseaOrderCases() {
    static const std::string strTooLongFor23(251, 'x');
    static const std::vector<SlotCase> v = {
        // check order: #2 before #1, #23 before #24
        {{{1, ""}, {2, ""}}, 2},
        {{{1, ""}, {2, "B"}}, 1},
        {{{23, strTooLongFor23.c_str()}, {24, ""}}, 23},
        // #3, checked only while #9 is filled, required while #9 is "01" or "02"
        {{{9, "01"}, {3, nullptr}}, 3},
        {{{9, "01"}, {3, ""}}, 3},
        {{{9, "02"}, {3, ""}}, 3},
        {{{9, "\t02\n"}, {3, ""}}, 3},
        {{{9, " 01"}, {3, "C"}}, 9},  // #3 judged on a #9 that then fails
        {{{9, "03"}, {3, ""}}, 0},
        {{{9, "03"}, {3, "abc"}}, 3},
        {{{9, "1"}, {3, nullptr}}, 0},
        {{{9, nullptr}, {3, "abc"}}, 9},
        {{{9, ""}, {3, "abc"}}, 9},
        {{{9, ""}, {3, "abc"}, {4, ""}}, 4},
        {{{9, " "}, {3, "abc"}}, 3},  // white space is filled: #3 is checked
        {{{9, " "}, {3, nullptr}}, 0},
        {{{9, " \t\n"}, {3, nullptr}}, 9},
        // #8 and #13 to #15 while #3 is "OS"
        {{{3, "OS"}, {9, "01"}, {8, nullptr}}, 8},
        {{{3, "OS"}, {8, ""}}, 8},
        {{{3, "os"}, {8, ""}}, 0},
        {{{3, nullptr}, {8, ""}}, 0},
        {{{9, nullptr}, {3, " OS\t"}, {8, ""}}, 8},  // #3 unchecked, compared trimmed
        {{{9, nullptr}, {3, " OS\t"}}, 9},
        {{{3, "OS"}, {13, ""}}, 13},
        {{{3, "OS"}, {14, nullptr}}, 14},
        {{{3, "OS"}, {15, ""}}, 15},
        {{{3, "OS"}, {15, ""}, {8, ""}}, 8},
        {{{3, "os"}, {13, ""}, {14, nullptr}, {15, ""}}, 0},
        {{{3, "OS"}, {9, "01"}, {16, nullptr}, {17, ""}}, 0},
        // #16 and #17 while #3 is given but blank
        {{{3, ""}, {9, "03"}, {16, ""}}, 16},
        {{{3, ""}, {9, "03"}, {16, nullptr}}, 16},
        {{{3, ""}, {9, "03"}, {17, ""}}, 17},
        {{{3, " \t"}, {9, "03"}, {16, ""}}, 16},
        {{{3, ""}, {9, "03"}, {8, nullptr}, {13, ""}, {14, nullptr}, {15, ""}}, 0},
        {{{3, nullptr}, {16, nullptr}, {17, nullptr}}, 0},
        {{{3, "C"}, {16, ""}, {17, ""}}, 0},
    };
    return v;
}

}  // namespace zqtest
