// Overseas stock orders: the order and its pre-order parameters.
#include "ZQProxyLib.h"
#include "orders/OverseaStockOrders.h"

extern "C" {

ZQ_API int ZQ_CALL SendOverseaStockOrder(const OverseaStockOrderRecord* pRecord) {
    return RunRequest(kOverseaStockOrder, pRecord,
                      [](CZQClient& client, const OverseaStockTexts& apszText) {
                          return COverseaStockData().BuildOverseaStockOrder(client, apszText);
                      });
}

ZQ_API int ZQ_CALL SendOSPreOrderParam(const OverseaStockOrderRecord* pRecord) {
    return RunRequest(kOSPreOrderParam, pRecord,
                      [](CZQClient& client, const OverseaStockTexts& apszText) {
                          return COverseaStockData().BuildOSPreOrderParam(client, apszText);
                      });
}

}  // extern "C"
