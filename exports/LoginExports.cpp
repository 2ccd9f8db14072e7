// Login requests: password login, session login, token update.
#include "ZQProxyLib.h"
#include "protocol/LoginRequests.h"

extern "C" {

ZQ_API int ZQ_CALL InitializeWithPass(const LoginWithPassRecord* pRecord) {
    return RunRequest(kInitializeWithPass, pRecord, BuildInitializeWithPass);
}

ZQ_API int ZQ_CALL InitializeWithSession(const LoginWithSessionRecord* pRecord) {
    return RunRequest(kInitializeWithSession, pRecord);
}

ZQ_API int ZQ_CALL UpdateTokenWithSession(const LoginWithSessionRecord* pRecord) {
    return RunRequest(kUpdateTokenWithSession, pRecord);
}

}  // extern "C"
