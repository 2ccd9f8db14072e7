#include "orders/OverseaStockOrders.h"

#include <iterator>

static_assert(IsWellFormed(kOverseaStockOrder) && IsWellFormed(kOSPreOrderParam));
static_assert(FrameLength(kOverseaStockOrder) == 3697 && FrameLength(kOSPreOrderParam) == 3697);
static_assert(IsRuledAtFullWidth(kOverseaStockOrder) && IsRuledAtFullWidth(kOSPreOrderParam));
static_assert(static_cast<size_t>(MaxSlot(kOverseaStockOrder)) ==
                  std::size(OverseaStockOrderRecord{}.apszText) &&
              MaxSlot(kOSPreOrderParam) <= MaxSlot(kOverseaStockOrder));
static_assert(sizeof(OverseaStockOrderRecord) == 26 * 8, "the host passes 8-byte pointers");
