// The server-text forms against std::regex with the same pattern texts, on
// every short text over an alphabet that meets each shape, and on every byte
// value in each single-character position: the two must never disagree. GetIP
// is checked on the same texts against its former std::regex form.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "Windows/AddressPatterns.h"
#include "Windows/ServerAddress.h"
#include "platform/Platform.h"
#include "protocol/Cp950Texts.h"
#include "protocol/Trim.h"
#include "session/Settings.h"
#include "tests/support/LoopbackPort.h"

namespace {

constexpr AddressPattern kPatterns[] = {
    AddressPattern::Web, AddressPattern::Address, AddressPattern::AddressPath,
    AddressPattern::AddressBlankPort, AddressPattern::AddressColonPort};

// A suffix made of alphabet characters, so that the enumeration meets it.
const char kSuffix[] = ".x";

struct Reference {
    std::regex aRegex[5] = {
        std::regex("^https?://.*$"),
        std::regex("^[0-9]+.[0-9]+.[0-9]+.[0-9]+$"),
        std::regex("^[0-9]+.[0-9]+.[0-9]+.[0-9]+/.*$"),
        std::regex("^[0-9]+.[0-9]+.[0-9]+.[0-9]+\\s[0-9]+$"),
        std::regex("^[0-9]+.[0-9]+.[0-9]+.[0-9]+:[0-9]+$"),
    };
    bool Matches(AddressPattern e, const std::string& s) const {
        return std::regex_match(s, aRegex[static_cast<int>(e)]);
    }

    // GetIP as it was written on std::regex, the lookup and trimming as they
    // are; abMatch holds the patterns' results on s.
    std::string GetIP(std::string s, const bool (&abMatch)[5], std::string& strError) const {
        auto matches = [&](AddressPattern e) { return abMatch[static_cast<int>(e)]; };
        auto upToSuffix = [](const std::string& t) {
            const size_t n = t.find(kSuffix);
            return n == std::string::npos ? std::string() : t.substr(0, n + sizeof kSuffix - 1);
        };
        std::string strServer, strIP;
        if (matches(AddressPattern::Web)) {
            s.erase(0, s.find("://") + 3);
            if (Matches(AddressPattern::AddressPath, s)) {
                strIP = s.substr(0, s.find('/'));
            } else if ((strServer = upToSuffix(s)).empty()) {
                strError += kGetIPMessageA + s;
                return "";
            }
        } else if (matches(AddressPattern::Address)) {
            strIP = s;
        } else if (matches(AddressPattern::AddressBlankPort)) {
            strIP = s.substr(0, s.find(' '));
        } else if (matches(AddressPattern::AddressColonPort)) {
            strServer = s.substr(0, s.find(':'));
        } else if ((strServer = upToSuffix(s)).empty()) {
            strError += kGetIPMessageB + s;
            return "";
        }
        strServer = Trim(strServer);
        strIP = Trim(strIP);
        if (!strServer.empty() && strIP.empty()) {
            std::vector<uint32_t> v;
            if (plat::LookupIPv4(strServer, v)) return Trim(plat::InetNtoa(v.front()));
            strError += kGetIPMessageC + s + kGetIPMessageCHost + strServer;
            return "";
        }
        if (strServer.empty() && !strIP.empty()) return strIP;
        strError += kGetIPMessageD + s;
        return "";
    }
};

std::string Shown(const std::string& s) {
    std::string strOut;
    for (const unsigned char c : s) {
        if (c >= 0x21 && c < 0x7F) {
            strOut += static_cast<char>(c);
        } else {
            char sz[8];
            std::snprintf(sz, sizeof sz, "\\x%02X", c);
            strOut += sz;
        }
    }
    return strOut;
}

class AddressPatterns : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetNameLookup(zqtest::LoopbackLookup);
        m_strSavedSuffix = zq::HostNameSuffix();
        zq::SetHostNameSuffix(kSuffix);
    }
    void TearDown() override {
        plat::SetNameLookup(nullptr);
        zq::SetHostNameSuffix(m_strSavedSuffix);
    }

    // Stops at the first few disagreements, so that a fault shows without a
    // flood.
    void Compare(const std::string& s) {
        if (m_nFaults >= 5) return;
        bool abMatch[5];
        for (const AddressPattern e : kPatterns) {
            const bool bExpected = abMatch[static_cast<int>(e)] = m_stRef.Matches(e, s);
            if (MatchesAddressPattern(e, s) != bExpected) {
                ++m_nFaults;
                ADD_FAILURE() << "pattern " << static_cast<int>(e) << " on [" << Shown(s)
                              << "]: std::regex says " << bExpected;
            }
        }
        std::string strError = "x;", strExpectedError = "x;";
        const std::string strIP = GetIP(s, strError);
        const std::string strExpected = m_stRef.GetIP(s, abMatch, strExpectedError);
        if (strIP != strExpected || strError != strExpectedError) {
            ++m_nFaults;
            ADD_FAILURE() << "GetIP of [" << Shown(s) << "] gave [" << Shown(strIP) << "], ["
                          << Shown(strError) << "]; expected [" << Shown(strExpected) << "], ["
                          << Shown(strExpectedError) << "]";
        }
    }

    // Every text over the alphabet of each length from nMin to nMax, each also
    // behind every prefix.
    void Enumerate(const std::string& strAlphabet, size_t nMin, size_t nMax,
                   const std::vector<std::string>& vPrefixes = {""}) {
        for (size_t nLen = nMin; nLen <= nMax; ++nLen) {
            std::vector<size_t> vDigit(nLen, 0);
            std::string s(nLen, strAlphabet[0]);
            for (;;) {
                for (const auto& strPrefix : vPrefixes) Compare(strPrefix + s);
                size_t i = 0;
                while (i < nLen && ++vDigit[i] == strAlphabet.size()) {
                    vDigit[i] = 0;
                    s[i] = strAlphabet[0];
                    ++i;
                }
                if (i == nLen) break;
                s[i] = strAlphabet[vDigit[i]];
            }
        }
    }

    const Reference m_stRef;
    std::string m_strSavedSuffix;
    int m_nFaults = 0;
};

TEST_F(AddressPatterns, AgreeWithStdRegexOnEveryShortText) {
    // Every character class the shapes tell apart, alone and behind the
    // schemes and near misses of them.
    const std::string strAll = "1.x/: \t\n";
    Enumerate(strAll, 0, 5);
    Enumerate(strAll, 0, 4, {"http://", "https://", "http:/", "https//", "httpss://", "HTTP://"});
    // Longer texts, up to the longest shapes' shortest matches, over fewer
    // characters: digits with the colon and the blank (each a wildcard, white
    // space or port separator), and with the slash and a line terminator.
    Enumerate("1: ", 6, 9);
    Enumerate("1/\n", 6, 9);
    Enumerate("1/\n", 6, 8, {"https://"});
}

TEST_F(AddressPatterns, AgreeWithStdRegexOnEveryByteInEachSingleCharacterPosition) {
    const std::string kBases[] = {"1.2.3.4",   "1.2.3.4/x",       "1.2.3.4 5",
                                  "1.2.3.4:5", "https://1.2.3.4/x", "http://a.x"};
    for (const std::string& strBase : kBases) {
        for (size_t nPos = 0; nPos < strBase.size(); ++nPos) {
            for (int c = 0; c < 256; ++c) {
                std::string s = strBase;
                s[nPos] = static_cast<char>(c);
                Compare(s);
            }
        }
    }
}

}  // namespace
