#include "Windows/ServerAddress.h"

#include <regex>
#include <vector>

#include "platform/Platform.h"
#include "protocol/Cp950Texts.h"
#include "protocol/Trim.h"
#include "session/Settings.h"

namespace {

// The dots are not escaped: each matches any character, as the accepted server
// texts have always been read.
struct Patterns {
    std::regex web{"^https?://.*$"};
    std::regex address{"^[0-9]+.[0-9]+.[0-9]+.[0-9]+$"};
    std::regex addressPath{"^[0-9]+.[0-9]+.[0-9]+.[0-9]+/.*$"};
    std::regex addressBlankPort{"^[0-9]+.[0-9]+.[0-9]+.[0-9]+\\s[0-9]+$"};
    std::regex addressColonPort{"^[0-9]+.[0-9]+.[0-9]+.[0-9]+:[0-9]+$"};
};

const Patterns& GetPatterns() {
    static const Patterns stPatterns;
    return stPatterns;
}

// The text from its start through the end of the suffix's first occurrence, or
// empty when the suffix does not occur.
std::string UpToSuffix(const std::string& strText) {
    const std::string strSuffix = zq::HostNameSuffix();
    if (strSuffix.empty()) return std::string();
    const size_t nPos = strText.find(strSuffix);
    if (nPos == std::string::npos) return std::string();
    return strText.substr(0, nPos + strSuffix.size());
}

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
        return Trim(plat::InetNtoa(vAddrs.front()));
    }
    if (strServerTrim.empty() && !strIPTrim.empty()) return strIPTrim;
    strError += kGetIPMessageD + strWorking;
    return std::string();
}

}  // namespace

std::string GetIP(std::string strText, std::string& strError) {
    try {
        const Patterns& p = GetPatterns();
        std::string strServer;  // a host name still to be resolved
        std::string strIP;      // an address taken unchanged
        if (std::regex_match(strText, p.web)) {
            strText.erase(0, strText.find("://") + 3);
            if (std::regex_match(strText, p.addressPath)) {
                strIP = strText.substr(0, strText.find('/'));
            } else {
                strServer = UpToSuffix(strText);
                if (strServer.empty()) {
                    strError += kGetIPMessageA + strText;
                    return std::string();
                }
            }
        } else if (std::regex_match(strText, p.address)) {
            strIP = strText;
        } else if (std::regex_match(strText, p.addressBlankPort)) {
            strIP = strText.substr(0, strText.find(' '));  // whole text when no blank
        } else if (std::regex_match(strText, p.addressColonPort)) {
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
        return std::string();
    }
}
