// The split order.
#include "ZQProxyLib.h"
#include "orders/SplitOrders.h"

extern "C" {

ZQ_API int ZQ_CALL SendSplitOrder(const SplitOrderRecord* pRecord) {
    CSplitData stData;
    return RunRequest(kSplitOrder, pRecord, BuildWith(stData, &CSplitData::BuildSplitOrder));
}

}  // extern "C"
