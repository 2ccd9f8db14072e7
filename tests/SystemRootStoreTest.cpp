// The system's root store as the platform layer reads it for the trust store.
#include <gtest/gtest.h>

#include <openssl/crypto.h>
#include <openssl/x509.h>

#include <string>

#include "platform/Platform.h"

namespace {

struct Seen {
    int nCalls = 0;
    int nParsed = 0;
};

void Count(const unsigned char* pDer, size_t nLen, void* pCtx) {
    auto* pSeen = static_cast<Seen*>(pCtx);
    ++pSeen->nCalls;
    const unsigned char* p = pDer;
    X509* pCert = d2i_X509(nullptr, &p, static_cast<long>(nLen));
    // The whole buffer is one certificate, nothing before or after it.
    if (pCert != nullptr && p == pDer + nLen) ++pSeen->nParsed;
    X509_free(pCert);
}

// Windows: the ROOT store's certificates, each whole (Wine's store holds the
// host's own roots). Linux: none, since OpenSSL's default paths are the store.
TEST(SystemRootStore, EachCertificateArrivesWholeOnWindowsAndNoneOnLinux) {
    Seen stSeen;
    const int nCount = plat::ForEachSystemRootCertificate(Count, &stSeen);
    EXPECT_EQ(nCount, stSeen.nCalls);
    EXPECT_EQ(stSeen.nParsed, stSeen.nCalls);
#ifdef _WIN32
    EXPECT_GT(nCount, 0);
#else
    EXPECT_EQ(nCount, 0);
#endif
}

#ifdef _WIN32
// The folders a statically linked OpenSSL has compiled in (its configuration,
// its default certificates) are read on the target machine: they must name
// its system drive's shared programs folder, which only administrators may
// write, and no folder of the machine that built it.
TEST(SystemRootStore, OpenSslsBuiltInFoldersAreOnTheTargetsSystemDrive) {
    const std::string kRoot = "C:/Program Files/";
    const std::string astrPaths[] = {OpenSSL_version(OPENSSL_DIR), X509_get_default_cert_file(),
                                     X509_get_default_cert_dir(),
                                     OpenSSL_version(OPENSSL_ENGINES_DIR),
                                     OpenSSL_version(OPENSSL_MODULES_DIR)};
    for (const std::string& strPath : astrPaths) {
        const size_t nAt = strPath.find(kRoot);
        EXPECT_NE(nAt, std::string::npos) << strPath;
        // OPENSSL_DIR reads `OPENSSLDIR: "..."`; the others are bare paths.
        if (nAt != std::string::npos)
            EXPECT_EQ(strPath.find('/'), nAt + 2) << strPath;
    }
}
#endif

}  // namespace
