#pragma once

#include "session/ZQClient.h"

// ProxyConnect after the export's own checks: connects the client, registers
// its login ID, starts its threads and sends the first heartbeat request.
int ConnectClient(CZQClient& stClient, const char* pszServer, const char* pszPort);
