// Overseas stock orders: the order and its pre-order parameters.
#include "ZQProxyLib.h"
#include "orders/OverseaStockOrders.h"

extern "C" {

ZQ_API int ZQ_CALL SendOverseaStockOrder(const OverseaStockOrderRecord* pRecord) {
    COverseaStockData stData;
    return RunRequest(kOverseaStockOrder, pRecord,
                      BuildWith(stData, &COverseaStockData::BuildOverseaStockOrder));
}

ZQ_API int ZQ_CALL SendOSPreOrderParam(const OverseaStockOrderRecord* pRecord) {
    COverseaStockData stData;
    return RunRequest(kOSPreOrderParam, pRecord,
                      BuildWith(stData, &COverseaStockData::BuildOSPreOrderParam));
}

}  // extern "C"
