// The conditional rules that the overseas stock order and the overseas bond
// order share, as cases over a record of one letter per slot (#3 "C", #9 "I",
// #16 "P", #17 "Q", ...), which every rule passes. The cases name the slot whose
// rule fails rather than a code, because the two orders number their rules
// apart after #11.
#pragma once

#include <string>
#include <vector>

#include "tests/support/RequestCalls.h"

namespace zqtest {

struct SlotCase {
    std::vector<SlotText> vSet;
    int nFailingSlot;  // 0: every rule passes
};

// The cases of #3 on #9, of #8 and #13 to #15 on #3 being "OS", of #16 and #17
// on #3 being blank, and of check order; none touches #12 or #25.
const std::vector<SlotCase>& SharedOverseaOrderCases();

}  // namespace zqtest
