// Futures and options orders: order, three alterations, pre-alteration.
#include "ZQProxyLib.h"
#include "orders/FuturesOrders.h"

extern "C" {

ZQ_API int ZQ_CALL SendFuturesOptionOrder(const FuturesOrderRecord* pRecord) {
    CFuturesData stData;
    return RunRequest(kFuturesOptionOrder, pRecord,
                      BuildWith(stData, &CFuturesData::BuildFuturesOptionOrder));
}

ZQ_API int ZQ_CALL SendFuturesOptionAlter(const FuturesOrderRecord* pRecord) {
    CFuturesData stData;
    return RunRequest(kFuturesOptionAlter, pRecord,
                      BuildWith(stData, &CFuturesData::BuildFuturesOptionAlter));
}

ZQ_API int ZQ_CALL SendFuturesOptionAlterBySeqno(const FuturesOrderRecord* pRecord) {
    CFuturesData stData;
    return RunRequest(kFuturesOptionAlterBySeqno, pRecord,
                      BuildWith(stData, &CFuturesData::BuildFuturesOptionAlterBySeqno));
}

ZQ_API int ZQ_CALL SendFuturesOptionAlterByBookno(const FuturesOrderRecord* pRecord) {
    CFuturesData stData;
    return RunRequest(kFuturesOptionAlterByBookno, pRecord,
                      BuildWith(stData, &CFuturesData::BuildFuturesOptionAlterByBookno));
}

ZQ_API int ZQ_CALL SendPreAlterFutures(const FuturesOrderRecord* pRecord) {
    CFuturesData stData;
    return RunRequest(kPreAlterFutures, pRecord,
                      BuildWith(stData, &CFuturesData::BuildPreAlterFutures));
}

}  // extern "C"
