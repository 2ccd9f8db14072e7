#include "session/Globals.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Platform.h"

std::atomic<bool> g_bInitialized{false};
char g_szHtbtFrame[7];
char g_szHtbrFrame[7];
const char* g_pszMachineIdentity = nullptr;

void InitializeLibrary() {
    if (!g_bInitialized.load()) {
        // A client's detached threads may still be freeing their TLS connection
        // when the host's process ends; OpenSSL's own at-exit clean-up would
        // free the locks they use under them. Like Windows Sockets, OpenSSL is
        // left to the end of the process. Only the first start of OpenSSL in a
        // process decides this.
        OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr);
        std::memcpy(g_szHtbtFrame, "\x1B" "0HTBT", 7);
        std::memcpy(g_szHtbrFrame, "\x1B" "1HTBR", 7);
        plat::WSAStartup(0x0202);
        const std::string strIdentity = GetMachineIdentity();
        char* pszIdentity = new char[strIdentity.size() + 1];
        std::memcpy(pszIdentity, strIdentity.c_str(), strIdentity.size() + 1);
        g_pszMachineIdentity = pszIdentity;
    }
    g_bInitialized.store(true);
}

std::string GetMachineIdentity() {
    std::vector<plat::Adapter> vAdapters;
    if (plat::GetAdapters(vAdapters) == 0) {
        for (const plat::Adapter& a : vAdapters) {
            const bool bHasGateway = std::find(a.vGatewayHasAddress.begin(),
                                               a.vGatewayHasAddress.end(),
                                               true) != a.vGatewayHasAddress.end();
            if (a.nOperStatus != plat::kOperStatusUp || !bHasGateway) continue;
            // The recorded length is not consulted: the first six bytes of the
            // field are the identity.
            char aBuf[32];
            std::snprintf(aBuf, sizeof aBuf, "%02X:%02X:%02X:%02X:%02X:%02X", a.abHardware[0],
                          a.abHardware[1], a.abHardware[2], a.abHardware[3], a.abHardware[4],
                          a.abHardware[5]);
            return aBuf;
        }
    }
    return GetClientHostName();
}

std::string GetClientHostName() {
    char aName[101] = {};  // one byte more than offered, so the name always ends
    if (plat::GetHostName(aName, 100) != 0) return "GetClientHostNameFail";
    std::string strName(aName);
    const size_t nDot = strName.find('.');
    if (nDot != std::string::npos) strName.erase(nDot);
    return UrlEncode(strName);
}

std::string UrlEncode(const std::string& strText) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string strOut;
    strOut.reserve(strText.size() * 3);
    for (const char c : strText) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            u == '-' || u == '.' || u == '_' || u == '~') {
            strOut += c;
        } else {
            strOut += '%';
            strOut += kHex[u >> 4];
            strOut += kHex[u & 0x0F];
        }
    }
    return strOut;
}
