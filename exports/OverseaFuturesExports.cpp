// Overseas futures: order, alteration, pre-order parameters.
#include "ZQProxyLib.h"
#include "orders/OverseaFuturesOrders.h"

extern "C" {

ZQ_API int ZQ_CALL SendOverseaFuturesOrder(const OverseaFuturesOrderRecord* pRecord) {
    COverseaFuturesData stData;
    return RunRequest(kOverseaFuturesOrder, pRecord,
                      [&stData](CZQClient& client, OverseaFuturesTexts apszText) {
                          return stData.BuildOverseaFuturesOrder(client, apszText);
                      });
}

ZQ_API int ZQ_CALL SendOverseaFuturesAlter(const OverseaFuturesOrderRecord* pRecord) {
    COverseaFuturesData stData;
    return RunRequest(kOverseaFuturesAlter, pRecord,
                      [&stData](CZQClient& client, OverseaFuturesTexts apszText) {
                          return stData.BuildOverseaFuturesAlter(client, apszText);
                      });
}

ZQ_API int ZQ_CALL SendOFPreOrderParam(const OverseaFuturesOrderRecord* pRecord) {
    COverseaFuturesData stData;
    return RunRequest(kOFPreOrderParam, pRecord,
                      [&stData](CZQClient& client, OverseaFuturesTexts apszText) {
                          return stData.BuildOFPreOrderParam(client, apszText);
                      });
}

}  // extern "C"
