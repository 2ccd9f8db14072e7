// Overseas bond order.
#include "ZQProxyLib.h"
#include "orders/OverseaBondOrders.h"

extern "C" {

ZQ_API int ZQ_CALL SendOverseaBondOrder(const OverseaBondOrderRecord* pRecord) {
    return RunRequest(kOverseaBondOrder, pRecord,
                      [](CZQClient& client, const OverseaBondTexts& apszText) {
                          return COverseaBondData().BuildOverseaBondOrder(client, apszText);
                      });
}

}  // extern "C"
