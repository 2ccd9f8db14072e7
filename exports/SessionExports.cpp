// Session exports: initialisation, client instances, status, close, record
// switch, customer level.
#include <exception>

#include "ZQProxyLib.h"
#include "session/Globals.h"
#include "session/Session.h"
#include "session/ZQClient.h"

extern "C" {

ZQ_API void ZQ_CALL InitialGlobal(void) { InitializeLibrary(); }

ZQ_API int ZQ_CALL CreateClientInstance(EventHandlerTable* pTable, CZQClient** ppClient,
                                        const char* pszUserID) {
    if (pTable == nullptr || ppClient == nullptr || pszUserID == nullptr) return 3;
    try {
        return CreateClient(*pTable, ppClient, pszUserID);
    } catch (const std::exception&) {
        return -1;
    }
}

ZQ_API int ZQ_CALL IsConnect(CZQClient* pClient) {
    return pClient == nullptr ? 4 : pClient->GetStatus();
}

ZQ_API int ZQ_CALL CloseByInstance(CZQClient* pClient) {
    return pClient == nullptr ? 0 : pClient->Close("CloseByInstance.");
}

ZQ_API int ZQ_CALL CloseByInstanceNew(CZQClient* pClient, int32_t nType) {
    return pClient == nullptr ? 0
                              : pClient->Close("CloseByInstance. Type=" + std::to_string(nType));
}

ZQ_API int ZQ_CALL SetRecordSwitch(CZQClient* pClient, const char* pszType) {
    if (!g_bInitialized.load()) return 1;
    if (pClient == nullptr) return 2;
    if (pszType == nullptr || (pszType[0] != '1' && pszType[0] != '0')) return 3;
    return pClient->SetRecordType(pszType);
}

ZQ_API int ZQ_CALL GetCustomerLevel(void) {
    try {
        // The client goes at once; what stays is the file logger it creates if
        // the process has none yet.
        CZQClient stClient;
    } catch (const std::exception&) {
        // The level is 1 in every state, also when the logger cannot be started.
    }
    return 1;
}

}  // extern "C"
