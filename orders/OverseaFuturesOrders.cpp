#include "orders/OverseaFuturesOrders.h"

#include <iterator>

static_assert(IsWellFormed(kOverseaFuturesOrder) && IsWellFormed(kOverseaFuturesAlter) &&
              IsWellFormed(kOFPreOrderParam));
static_assert(FrameLength(kOverseaFuturesOrder) == 3796 &&
              FrameLength(kOverseaFuturesAlter) == 3796 && FrameLength(kOFPreOrderParam) == 3796);
static_assert(IsRuledAtFullWidth(kOverseaFuturesOrder) &&
              IsRuledAtFullWidth(kOverseaFuturesAlter) && IsRuledAtFullWidth(kOFPreOrderParam));
static_assert(static_cast<size_t>(MaxSlot(kOFPreOrderParam)) ==
                  std::size(OverseaFuturesOrderRecord{}.apszText) &&
              MaxSlot(kOverseaFuturesOrder) <= MaxSlot(kOFPreOrderParam) &&
              MaxSlot(kOverseaFuturesAlter) <= MaxSlot(kOFPreOrderParam));
static_assert(sizeof(OverseaFuturesOrderRecord) == 46 * 8, "the host passes 8-byte pointers");
static_assert(NullHandleCode(kOverseaFuturesOrder) == 41 &&
                  WriteFailedCode(kOverseaFuturesOrder) == 42 &&
                  NullHandleCode(kOverseaFuturesAlter) == 38 &&
                  WriteFailedCode(kOverseaFuturesAlter) == 39 &&
                  NullHandleCode(kOFPreOrderParam) == 35 &&
                  WriteFailedCode(kOFPreOrderParam) == 36 && AllValidCode(kOFPreOrderParam) == 37 &&
                  RuleCode(kOFPreOrderParam, 34) == 38 && RuleCode(kOFPreOrderParam, 35) == 39,
              "the codes the public header documents");

int32_t COverseaFuturesData::CheckOverseaFuturesOrder(OverseaFuturesTexts apszText) const {
    return CheckRequest(kOverseaFuturesOrder, apszText);
}
int32_t COverseaFuturesData::CheckOverseaFuturesAlter(OverseaFuturesTexts apszText) const {
    return CheckRequest(kOverseaFuturesAlter, apszText);
}
int32_t COverseaFuturesData::CheckOFPreOrderParam(OverseaFuturesTexts apszText) const {
    return CheckRequest(kOFPreOrderParam, apszText);
}

int32_t COverseaFuturesData::BuildOverseaFuturesOrder(CZQClient& client,
                                                      OverseaFuturesTexts apszText) const {
    return BuildRequest(kOverseaFuturesOrder, client, apszText);
}
int32_t COverseaFuturesData::BuildOverseaFuturesAlter(CZQClient& client,
                                                      OverseaFuturesTexts apszText) const {
    return BuildRequest(kOverseaFuturesAlter, client, apszText);
}
int32_t COverseaFuturesData::BuildOFPreOrderParam(CZQClient& client,
                                                  OverseaFuturesTexts apszText) const {
    return BuildRequest(kOFPreOrderParam, client, apszText);
}
