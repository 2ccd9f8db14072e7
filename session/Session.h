#pragma once

#include "ZQProxyLib.h"

// CreateClientInstance without the export's own argument checks. Holds the
// registry lock until the new client is stored; an old client in status 3 is
// freed after the lock is released, once its threads have ended.
int CreateClient(const EventHandlerTable& stTable, CZQClient** ppClient, const char* pszUserID);
