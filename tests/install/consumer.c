/* A host at its smallest, built against an installed tree: the header and the
 * shared library, nothing else. */
#include <stdio.h>

#include <ZQProxyLib.h>

int main(void) {
    int nLevel;
    int nSwitch;
    InitialGlobal();
    nLevel = GetCustomerLevel();
    nSwitch = SetRecordSwitch(NULL, "1");
    printf("customer level %d, record switch of a null client %d\n", nLevel, nSwitch);
    return nLevel == 1 && nSwitch == 2 ? 0 : 1;
}
