/* The public header must compile as C. */
#include "ZQProxyLib.h"

static void ZQ_CALL OnRecord(const char *pszLoginID, const char *pszType, const char *pszLine) {
    (void)pszLoginID;
    (void)pszType;
    (void)pszLine;
}

unsigned ZqTableSizeFromC(void) {
    EventHandlerTable stTable = {0};
    stTable.record_event_handler = OnRecord;
    return (unsigned)sizeof stTable;
}

int ZqCustomerLevelFromC(void) { return GetCustomerLevel(); }

unsigned ZqPassRecordSizeFromC(void) { return (unsigned)sizeof(LoginWithPassRecord); }
unsigned ZqSessionRecordSizeFromC(void) { return (unsigned)sizeof(LoginWithSessionRecord); }

int ZqLoginWithNullHandleFromC(void) {
    LoginWithPassRecord stRecord = {0};
    return InitializeWithPass(&stRecord);
}
