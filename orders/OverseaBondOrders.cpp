#include "orders/OverseaBondOrders.h"

#include <iterator>

static_assert(IsWellFormed(kOverseaBondOrder) && IsRuledAtFullWidth(kOverseaBondOrder) &&
              FrameLength(kOverseaBondOrder) == 3697);
static_assert(static_cast<size_t>(MaxSlot(kOverseaBondOrder)) ==
              std::size(OverseaBondOrderRecord{}.apszText));
static_assert(sizeof(OverseaBondOrderRecord) == 25 * 8, "the host passes 8-byte pointers");
