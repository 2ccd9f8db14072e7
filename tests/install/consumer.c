/* A host at its smallest, built against an installed tree: the header and the
 * shared library, nothing else. */
#include <stdio.h>

#include <ZQProxyLib.h>

int main(void) {
    int nLevel;
    InitialGlobal();
    nLevel = GetCustomerLevel();
    printf("customer level %d\n", nLevel);
    return nLevel == 1 ? 0 : 1;
}
