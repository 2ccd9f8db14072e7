// Overseas futures: order, alteration, pre-order parameters.
#include "ZQProxyLib.h"
#include "orders/OverseaFuturesOrders.h"

extern "C" {

ZQ_API int ZQ_CALL SendOverseaFuturesOrder(const OverseaFuturesOrderRecord* pRecord) {
    COverseaFuturesData stData;
    return RunRequest(kOverseaFuturesOrder, pRecord,
                      BuildWith(stData, &COverseaFuturesData::BuildOverseaFuturesOrder));
}

ZQ_API int ZQ_CALL SendOverseaFuturesAlter(const OverseaFuturesOrderRecord* pRecord) {
    COverseaFuturesData stData;
    return RunRequest(kOverseaFuturesAlter, pRecord,
                      BuildWith(stData, &COverseaFuturesData::BuildOverseaFuturesAlter));
}

ZQ_API int ZQ_CALL SendOFPreOrderParam(const OverseaFuturesOrderRecord* pRecord) {
    COverseaFuturesData stData;
    return RunRequest(kOFPreOrderParam, pRecord,
                      BuildWith(stData, &COverseaFuturesData::BuildOFPreOrderParam));
}

}  // extern "C"
