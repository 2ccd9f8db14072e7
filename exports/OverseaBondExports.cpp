// Overseas bond order.
#include "ZQProxyLib.h"
#include "orders/OverseaBondOrders.h"

extern "C" {

ZQ_API int ZQ_CALL SendOverseaBondOrder(const OverseaBondOrderRecord* pRecord) {
    COverseaBondData stData;
    return RunRequest(kOverseaBondOrder, pRecord,
                      BuildWith(stData, &COverseaBondData::BuildOverseaBondOrder));
}

}  // extern "C"
