// Server texts through GetIP, and port texts as the connect reads them.
//
// The input is a server text, a zero byte and a port text, as a host hands
// them over in two C strings. GetIP must end every call in bounded time and
// stack with the address or one of its refusals; short texts must give
// exactly what the patterns, run by std::regex, give. The port must be what
// atoi gives wherever atoi is defined.
//
// Each input runs on a thread with 1 MiB of stack, the default of a Windows
// thread and so of a host's: a recursion per character of the text overflows
// there at a few thousand bytes, where the 8 MiB of this process's main thread
// would still hide it.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <regex>
#include <string>
#include <vector>

#include "Windows/PortText.h"
#include "Windows/ServerAddress.h"
#include "platform/Platform.h"
#include "protocol/Cp950Texts.h"
#include "protocol/Trim.h"
#include "session/Settings.h"
#include "tests/support/SmallStack.h"

namespace {

// Texts up to this length are also run through std::regex, whose
// backtracking stays within a few milliseconds there.
constexpr size_t kReferenceLength = 32;
constexpr const char* kResolved = "10.9.8.7";

// No resolver: numeric texts resolve to themselves, a name to kResolved when
// its length is even and to nothing when it is odd, so both outcomes of a
// lookup are reached.
bool FixedLookup(const std::string& strName, std::vector<uint32_t>& vAddrs) {
    const uint32_t u = plat::InetAddr(strName.c_str());
    if (u != 0xFFFFFFFFu) {
        vAddrs = {u};
        return true;
    }
    if (strName.size() % 2 == 1) return false;
    vAddrs = {plat::InetAddr(kResolved)};
    return true;
}

void Fail(const char* pszWhat, const std::string& strText) {
    std::fprintf(stderr, "%s: [%s]\n", pszWhat, strText.c_str());
    std::abort();
}

// GetIP as its five patterns read, matched by std::regex.
std::string ReferenceGetIP(std::string strText, std::string& strError) {
    static const std::regex web("^https?://.*$");
    static const std::regex address("^[0-9]+.[0-9]+.[0-9]+.[0-9]+$");
    static const std::regex addressPath("^[0-9]+.[0-9]+.[0-9]+.[0-9]+/.*$");
    static const std::regex addressBlankPort("^[0-9]+.[0-9]+.[0-9]+.[0-9]+\\s[0-9]+$");
    static const std::regex addressColonPort("^[0-9]+.[0-9]+.[0-9]+.[0-9]+:[0-9]+$");
    auto upToSuffix = [](const std::string& s) {
        const std::string strSuffix = zq::HostNameSuffix();
        const size_t n = s.find(strSuffix);
        return n == std::string::npos ? std::string() : s.substr(0, n + strSuffix.size());
    };
    std::string strServer, strIP;
    if (std::regex_match(strText, web)) {
        strText.erase(0, strText.find("://") + 3);
        if (std::regex_match(strText, addressPath)) {
            strIP = strText.substr(0, strText.find('/'));
        } else if ((strServer = upToSuffix(strText)).empty()) {
            strError += kGetIPMessageA + strText;
            return "";
        }
    } else if (std::regex_match(strText, address)) {
        strIP = strText;
    } else if (std::regex_match(strText, addressBlankPort)) {
        strIP = strText.substr(0, strText.find(' '));
    } else if (std::regex_match(strText, addressColonPort)) {
        strServer = strText.substr(0, strText.find(':'));
    } else if ((strServer = upToSuffix(strText)).empty()) {
        strError += kGetIPMessageB + strText;
        return "";
    }
    strServer = Trim(strServer);
    strIP = Trim(strIP);
    if (!strServer.empty() && strIP.empty()) {
        std::vector<uint32_t> vAddrs;
        if (!plat::LookupIPv4(strServer, vAddrs)) {
            strError += kGetIPMessageC + strText + kGetIPMessageCHost + strServer;
            return "";
        }
        return Trim(plat::InetNtoa(vAddrs.front()));
    }
    if (strServer.empty() && !strIP.empty()) return strIP;
    strError += kGetIPMessageD + strText;
    return "";
}

void CheckServerText(const std::string& strText) {
    const std::string kBefore = "held before;";
    std::string strError = kBefore;
    const std::string strIP = GetIP(strText, strError);
    if (strError.compare(0, kBefore.size(), kBefore) != 0) Fail("error text not appended to", strText);
    const std::string strAdded = strError.substr(kBefore.size());
    if (!strIP.empty()) {
        if (!strAdded.empty()) Fail("an address and a refusal", strText);
        if (Trim(strIP) != strIP) Fail("address not trimmed", strText);
        if (strIP != kResolved && strText.find(strIP) == std::string::npos &&
            plat::InetAddr(strIP.c_str()) == 0xFFFFFFFFu)
            Fail("an address from nowhere", strText);
    } else {
        // The matching never gives up, and both slots never end up full or empty.
        const char* kRefusals[] = {kGetIPMessageA, kGetIPMessageB, kGetIPMessageC};
        bool bKnown = false;
        for (const char* psz : kRefusals) bKnown = bKnown || strAdded.rfind(psz, 0) == 0;
        if (!bKnown) Fail("empty result without a refusal A, B or C", strText);
    }
    if (strText.size() <= kReferenceLength) {
        std::string strReferenceError = kBefore;
        const std::string strReferenceIP = ReferenceGetIP(strText, strReferenceError);
        if (strReferenceIP != strIP || strReferenceError != strError)
            Fail("differs from the patterns as std::regex reads them", strText);
    }
}

void CheckPortText(const std::string& strPort) {
    const uint16_t uPort = PortFromText(strPort);
    errno = 0;
    const long nValue = std::strtol(strPort.c_str(), nullptr, 10);
    const bool bInt = errno != ERANGE && nValue >= INT_MIN && nValue <= INT_MAX;
    if (bInt && uPort != static_cast<uint16_t>(std::atoi(strPort.c_str())))
        Fail("port differs from atoi", strPort);
}

constexpr size_t kHostStackBytes = 1 << 20;

struct Texts {
    std::string strServer;
    std::string strPort;
    bool bPort;
};

void CheckTexts(const Texts& t) {
    CheckServerText(t.strServer);
    if (t.bPort) CheckPortText(t.strPort);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::SetNameLookup(FixedLookup);
    zq::SetHostNameSuffix(".com.tw");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const char* p = reinterpret_cast<const char*>(pData);
    const char* pEnd = p + nSize;
    const char* pZero = static_cast<const char*>(std::memchr(p, '\0', nSize));
    Texts t{std::string(p, pZero ? pZero : pEnd), std::string(), pZero != nullptr};
    if (pZero != nullptr) {
        const char* pPort = pZero + 1;
        const char* pPortEnd = static_cast<const char*>(std::memchr(pPort, '\0', pEnd - pPort));
        t.strPort.assign(pPort, pPortEnd ? pPortEnd : pEnd);
    }
    try {
        zqtest::RunOnSmallStack(kHostStackBytes, [&t] { CheckTexts(t); });
    } catch (const std::exception&) {
        Fail("no thread for the input", t.strServer);
    }
    return 0;
}
