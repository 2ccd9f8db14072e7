// Process-wide state prepared once by InitialGlobal.
#pragma once

#include <atomic>
#include <string>

extern std::atomic<bool> g_bInitialized;
// Heartbeat request and answer, six bytes each, followed by a zero byte so that
// each reads as a six-character text.
extern char g_szHtbtFrame[7];
extern char g_szHtbrFrame[7];
// Set once by the first InitialGlobal, never changed or freed.
extern const char* g_pszMachineIdentity;

void InitializeLibrary();

// The identity text: the hardware address of the first adapter that is up and
// has a gateway, else the host name form.
std::string GetMachineIdentity();
// The host name cut at its first dot and percent-encoded, or
// "GetClientHostNameFail".
std::string GetClientHostName();
std::string UrlEncode(const std::string& strText);
