#include "orders/FuturesOrders.h"

#include <iterator>

static_assert(IsWellFormed(kFuturesOptionOrder) && IsWellFormed(kFuturesOptionAlter) &&
              IsWellFormed(kFuturesOptionAlterBySeqno) &&
              IsWellFormed(kFuturesOptionAlterByBookno) && IsWellFormed(kPreAlterFutures));
static_assert(FrameLength(kFuturesOptionOrder) == 3716 &&
              FrameLength(kFuturesOptionAlter) == 3716 && FrameLength(kPreAlterFutures) == 3716);
static_assert(MaxSlot(kFuturesOptionOrder) <= 38 && MaxSlot(kFuturesOptionAlter) <= 38 &&
              static_cast<size_t>(MaxSlot(kPreAlterFutures)) ==
                  std::size(FuturesOrderRecord{}.apszText));
static_assert(sizeof(FuturesOrderRecord) == 39 * 8, "the host passes records of 8-byte pointers");
