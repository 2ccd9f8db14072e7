// The network probe export, which needs no client.
#include <new>

#include "ZQProxyLib.h"
#include "Windows/SocketClient.h"
#include "session/Settings.h"

extern "C" {

ZQ_API int ZQ_CALL DetectNetwork(ZQNetworkReportHandler pfnReport, const char* pszList) {
    try {
        CZQClientSocket stSocketClient;
        return stSocketClient.ProbeNetwork(pfnReport, pszList, zq::kLibVersion);
    } catch (const std::bad_alloc&) {
        return -1;  // no exception may cross into the host
    }
}

}  // extern "C"
