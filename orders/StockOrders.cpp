#include "orders/StockOrders.h"

#include <iterator>

static_assert(IsWellFormed(kStockOrder) && IsWellFormed(kStockAlter) &&
              IsWellFormed(kPreAlterStock));
static_assert(FrameLength(kStockOrder) == 3668 && FrameLength(kStockAlter) == 3668 &&
              FrameLength(kPreAlterStock) == 3668);
static_assert(MaxSlot(kStockOrder) <= 27 && MaxSlot(kStockAlter) <= 27 &&
              static_cast<size_t>(MaxSlot(kPreAlterStock)) ==
                  std::size(StockOrderRecord{}.apszText));
static_assert(sizeof(StockOrderRecord) == 28 * 8, "the host passes records of 8-byte pointers");
