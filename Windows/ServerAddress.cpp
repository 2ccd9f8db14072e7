/*
 * Reduces a server text to the IPv4 address text to connect to. GetIP sorts the text by shape and
 * fills either strIP, for digits taken as they stand, or strServer, for a name to look up.
 * ResolveOrRefuse then turns whichever is set into the result. A refusal is the empty text, with
 * the reason appended to strError.
 */
#include "Windows/ServerAddress.h"

#include <vector>

#include "Windows/AddressPatterns.h"
#include "platform/Platform.h"
#include "protocol/Cp950Texts.h"
#include "protocol/Trim.h"
#include "session/Settings.h"

namespace {

// The text from its start through the end of the suffix's first occurrence, or
// empty when the suffix does not occur.
std::string UpToSuffix(const std::string& strText) {
    const std::string strSuffix = zq::HostNameSuffix();
    if (strSuffix.empty()) return std::string();
    const size_t nPos = strText.find(strSuffix);
    if (nPos == std::string::npos) return std::string();
    // With a suffix ".abc", "h.abc:80/x" gives "h.abc": the port and path behind the name are
    // dropped.
    return strText.substr(0, nPos + strSuffix.size());
}

// Expects exactly one of strServer and strIP to hold text after trimming; both or neither is
// refused with message D. strWorking is used only in the messages.
std::string ResolveOrRefuse(const std::string& strWorking, const std::string& strServer,
                            const std::string& strIP, std::string& strError) {
    const std::string strServerTrim = Trim(strServer);
    const std::string strIPTrim = Trim(strIP);
    if (!strServerTrim.empty() && strIPTrim.empty()) {
        std::vector<uint32_t> vAddrs;
        if (!plat::LookupIPv4(strServerTrim, vAddrs)) {
            strError += kGetIPMessageC + strWorking + kGetIPMessageCHost + strServerTrim;
            return std::string();
        }
        // The first address found is used, and front() needs a successful lookup to have left at
        // least one.
        return Trim(plat::InetNtoa(vAddrs.front()));
    }
    if (strServerTrim.empty() && !strIPTrim.empty()) return strIPTrim;
    strError += kGetIPMessageD + strWorking;
    return std::string();
}

}  // namespace

std::string GetIP(std::string strText, std::string& strError) {
    try {
        std::string strServer;  // a host name still to be resolved
        std::string strIP;      // an address taken unchanged
        if (MatchesAddressPattern(AddressPattern::Web, strText)) {
            strText.erase(0, strText.find("://") + 3);
            if (MatchesAddressPattern(AddressPattern::AddressPath, strText)) {
                strIP = strText.substr(0, strText.find('/'));
            } else {
                strServer = UpToSuffix(strText);
                if (strServer.empty()) {
                    strError += kGetIPMessageA + strText;
                    return std::string();
                }
            }
        } else if (MatchesAddressPattern(AddressPattern::Address, strText)) {
            strIP = strText;
        } else if (MatchesAddressPattern(AddressPattern::AddressBlankPort, strText)) {
            strIP = strText.substr(0, strText.find(' '));  // whole text when no blank
        } else if (MatchesAddressPattern(AddressPattern::AddressColonPort, strText)) {
            // Resolved like a host name; a numeric text resolves to itself.
            strServer = strText.substr(0, strText.find(':'));
        } else {
            strServer = UpToSuffix(strText);
            if (strServer.empty()) {
                strError += kGetIPMessageB + strText;
                return std::string();
            }
        }
        return ResolveOrRefuse(strText, strServer, strIP, strError);
    } catch (...) {
        // The callers test for an empty result, so an exception reaches them as an ordinary
        // failure.
        return std::string();
    }
}
