#include "orders/SplitOrders.h"

#include <iterator>

static_assert(IsWellFormed(kSplitOrder) && IsRuledAtFullWidth(kSplitOrder) &&
              FrameLength(kSplitOrder) == 3690);
static_assert(static_cast<size_t>(MaxSlot(kSplitOrder)) == std::size(SplitOrderRecord{}.apszText));
static_assert(sizeof(SplitOrderRecord) == 32 * 8, "the host passes 8-byte pointers");
static_assert(AllValidCode(kSplitOrder) == 32 && NullHandleCode(kSplitOrder) == 33 &&
                  WriteFailedCode(kSplitOrder) == 34,
              "the codes the public header documents");

int32_t CSplitData::CheckSplitOrder(SplitTexts apszText) const {
    return CheckRequest(kSplitOrder, apszText);
}

int32_t CSplitData::BuildSplitOrder(CZQClient& client, SplitTexts apszText) const {
    return BuildRequest(kSplitOrder, client, apszText);
}
