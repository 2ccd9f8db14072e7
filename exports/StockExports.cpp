// Stock orders: order, alteration, pre-alteration.
#include "ZQProxyLib.h"
#include "orders/StockOrders.h"

extern "C" {

ZQ_API int ZQ_CALL SendStockOrder(const StockOrderRecord* pRecord) {
    CStockData stData;
    return RunRequest(kStockOrder, pRecord, BuildWith(stData, &CStockData::BuildStockOrder));
}

ZQ_API int ZQ_CALL SendStockAlter(const StockOrderRecord* pRecord) {
    CStockData stData;
    return RunRequest(kStockAlter, pRecord, BuildWith(stData, &CStockData::BuildStockAlter));
}

ZQ_API int ZQ_CALL SendPreAlterStock(const StockOrderRecord* pRecord) {
    CStockData stData;
    return RunRequest(kPreAlterStock, pRecord, BuildWith(stData, &CStockData::BuildPreAlterStock));
}

}  // extern "C"
