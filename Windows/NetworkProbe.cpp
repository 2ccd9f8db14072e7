/*
 * Checks whether listed servers accept a TCP connection and gathers the outcomes into one text.
 * ProbeNetwork cuts the list at semicolons, AddEntry turns the pieces into a table of hosts and
 * port texts, and ProbeServer then resolves and connects to them one after another, so the waiting
 * times add up. The finished report goes to the handler in a single call.
 */
#include "Windows/NetworkProbe.h"

#include <unordered_map>

#include "Windows/PortText.h"
#include "Windows/ServerAddress.h"
#include "Windows/SocketClient.h"

namespace {

using HostTable = std::unordered_map<std::string, std::string>;

// Every ":" of an entry ends a host text; the rest of the entry is its port
// text. A host keeps the port text of its first appearance.
void AddEntry(std::string strEntry, HostTable& mapHosts) {
    size_t nColon;
    while ((nColon = strEntry.find(':')) != std::string::npos) {
        std::string strHost = strEntry.substr(0, nColon);
        // The loop goes on with what follows the colon, so "a:1:2" yields host "a" with port text
        // "1:2", which PortFromText reads as 1, and then host "1" with port text "2".
        strEntry.erase(0, nColon + 1);
        mapHosts.emplace(std::move(strHost), strEntry);
    }
}

// Result -1 with error 10061 gives "-1, 10061, ", the system's text and the closing semicolon.
std::string ErrorPart(int nResult, int nError) {
    return std::to_string(nResult) + ", " + std::to_string(nError) + ", " + plat::ErrorText(nError) + ";";
}

}  // namespace

std::string ProbeServer(const std::string& strServer, const std::string& strPort,
                        plat::Socket& nSocketOut) {
    // Set before the first return, so the caller can test the socket after any outcome.
    nSocketOut = plat::kInvalidSocket;
    std::string strReason;
    const std::string strIP = GetIP(strServer, strReason);
    if (strIP.empty()) return strServer + ", GetIP failed: " + strReason + ";";
    const uint16_t uPort = PortFromText(strPort);
    const std::string strHead = strServer + ":" + strPort;

    // Never cleaned up: each probe that has an address counts one more start.
    if (plat::WSAStartup(0x0202) != 0)
        return strHead + ", WSAStartup failed: " + std::to_string(plat::GetLastError()) + ";";
    const plat::Socket nSocket = plat::OpenStreamSocket();
    if (nSocket == plat::kInvalidSocket)
        return strHead + ", Socket failed: " + ErrorPart(static_cast<int>(plat::kInvalidSocket), plat::WSAGetLastError());
    plat::SetNoDelay(nSocket);
    // Handed over before the connect, so the caller has to close it even when the connect fails.
    nSocketOut = nSocket;
    const int rc = plat::Connect(nSocket, plat::InetAddr(strIP.c_str()), uPort);
    if (rc == 0) return strHead + ", Socket connect success;";
    return strHead + ", Socket connect error: " + ErrorPart(rc, plat::WSAGetLastError());
}

int CZQClientSocket::ProbeNetwork(ZQNetworkReportHandler pfnReport, const char* pszList,
                                  const std::string& strVersion) {
    // A null list counts as an empty one and ends in the wrong-format report.
    std::string strRest = pszList ? pszList : "";
    HostTable mapHosts;
    size_t nSemicolon;
    while ((nSemicolon = strRest.find(';')) != std::string::npos) {
        AddEntry(strRest.substr(0, nSemicolon), mapHosts);
        strRest.erase(0, nSemicolon + 1);
    }
    // The last entry needs no semicolon after it.
    if (!strRest.empty()) AddEntry(strRest, mapHosts);

    std::string strReport = "LibVer=" + strVersion + ", ";
    int nResult = 0;
    if (mapHosts.empty()) {
        strReport += "Wrong format. Param: " + strRest;
        nResult = -1;
    } else {
        // The table is unordered, so the outcomes may not follow the order of the list. A failed
        // probe changes only the report, not the return value.
        for (const auto& [strHost, strPort] : mapHosts) {
            plat::Socket nSocket;
            strReport += ProbeServer(strHost, strPort, nSocket);
            if (nSocket != plat::kInvalidSocket) plat::CloseSocket(nSocket);
        }
    }
    // The text belongs to this call, so the pointer is valid only until the handler returns.
    if (pfnReport != nullptr) pfnReport(strReport.c_str());
    return nResult;
}
