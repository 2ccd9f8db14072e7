// Connecting a client.
#include "ZQProxyLib.h"
#include "session/Connect.h"
#include "session/Globals.h"

extern "C" {

ZQ_API int ZQ_CALL ProxyConnect(CZQClient* pClient, const char* pszServer, const char* pszPort) {
    if (!g_bInitialized.load()) return 7;
    if (pClient == nullptr) return 8;
    if (pszServer == nullptr || pszPort == nullptr) return 13;
    return ConnectClient(*pClient, pszServer, pszPort);
}

}  // extern "C"
