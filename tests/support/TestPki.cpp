#include "tests/support/TestPki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Windows/TrustStore.h"
#include "tests/support/TestSystem.h"

namespace zqtest {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

constexpr long kDay = 24 * 60 * 60;

void Require(bool bOk, const char* pszWhat) {
    if (!bOk) throw std::runtime_error(std::string("test PKI: ") + pszWhat);
}

KeyPtr NewKey() {
    KeyPtr pKey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    Require(pKey != nullptr, "EC key");
    return pKey;
}

struct CertSpec {
    const char* pszCommonName;
    long nNotBeforeSeconds;  // relative to now
    long nNotAfterSeconds;
    bool bCa;
    const char* pszAltNames;  // subjectAltName value, or null for none
};

void AddExtension(X509* pCert, X509* pIssuer, int nNid, const char* pszValue) {
    X509V3_CTX stCtx;
    X509V3_set_ctx_nodb(&stCtx);
    X509V3_set_ctx(&stCtx, pIssuer, pCert, nullptr, nullptr, 0);
    X509_EXTENSION* pExt = X509V3_EXT_conf_nid(nullptr, &stCtx, nNid, pszValue);
    Require(pExt != nullptr, "extension");
    const bool bAdded = X509_add_ext(pCert, pExt, -1) == 1;
    X509_EXTENSION_free(pExt);
    Require(bAdded, "add extension");
}

// A certificate for pKey, signed by pIssuerKey under pIssuer's name; a null
// issuer makes it self-signed.
CertPtr MakeCert(const CertSpec& spec, EVP_PKEY* pKey, X509* pIssuer, EVP_PKEY* pIssuerKey) {
    static long s_nSerial = 1;
    CertPtr pCert(X509_new(), &X509_free);
    Require(pCert != nullptr, "X509_new");
    X509* p = pCert.get();
    Require(X509_set_version(p, X509_VERSION_3) == 1, "version");
    Require(ASN1_INTEGER_set(X509_get_serialNumber(p), s_nSerial++) == 1, "serial");
    Require(X509_gmtime_adj(X509_getm_notBefore(p), spec.nNotBeforeSeconds) != nullptr, "notBefore");
    Require(X509_gmtime_adj(X509_getm_notAfter(p), spec.nNotAfterSeconds) != nullptr, "notAfter");
    X509_NAME* pName = X509_get_subject_name(p);
    Require(X509_NAME_add_entry_by_txt(pName, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>(spec.pszCommonName),
                                       -1, -1, 0) == 1,
            "common name");
    X509* pSigner = pIssuer ? pIssuer : p;
    Require(X509_set_issuer_name(p, X509_get_subject_name(pSigner)) == 1, "issuer");
    Require(X509_set_pubkey(p, pKey) == 1, "public key");
    if (spec.bCa) {
        AddExtension(p, pSigner, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(p, pSigner, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(p, pSigner, NID_basic_constraints, "CA:FALSE");
    }
    if (spec.pszAltNames) AddExtension(p, pSigner, NID_subject_alt_name, spec.pszAltNames);
    Require(X509_sign(p, pIssuerKey, EVP_sha256()) > 0, "sign");
    return pCert;
}

void WritePem(const std::string& strPath, X509* pCert, EVP_PKEY* pKey) {
    FILE* f = std::fopen(strPath.c_str(), "w");
    Require(f != nullptr, "open PEM file");
    const bool bOk = pCert ? PEM_write_X509(f, pCert) == 1
                           : PEM_write_PrivateKey(f, pKey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    Require(std::fclose(f) == 0 && bOk, "write PEM file");
}

const char* FileName(TestCert eCert) {
    switch (eCert) {
        case TestCert::Server: return "server.pem";
        case TestCert::Expired: return "expired.pem";
        case TestCert::WrongName: return "wrong-name.pem";
        case TestCert::Untrusted: return "untrusted.pem";
        case TestCert::IpOnly: return "ip-only.pem";
    }
    return "unknown.pem";
}

constexpr const char* kServerNames = "DNS:127.0.0.1,DNS:proxy.test.com.tw,IP:127.0.0.1";

}  // namespace

const TestPki& TestPki::Get() {
    static const TestPki s_stPki;
    return s_stPki;
}

TestPki::TestPki() {
    m_strDir = MakeTempDirectory("zq-pki");
    m_strCertDir = m_strDir + "/no-certs";
    std::filesystem::create_directory(m_strCertDir);
    m_strCaFile = m_strDir + "/ca.pem";
    m_strKeyFile = m_strDir + "/leaf-key.pem";

    const KeyPtr pCaKey = NewKey();
    const KeyPtr pOtherCaKey = NewKey();
    const KeyPtr pLeafKey = NewKey();
    const CertPtr pCa =
        MakeCert({"ZQ Test CA", -3 * kDay, 30 * kDay, true, nullptr}, pCaKey.get(), nullptr, pCaKey.get());
    const CertPtr pOtherCa = MakeCert({"ZQ Other CA", -3 * kDay, 30 * kDay, true, nullptr},
                                      pOtherCaKey.get(), nullptr, pOtherCaKey.get());
    WritePem(m_strCaFile, pCa.get(), nullptr);
    WritePem(m_strKeyFile, nullptr, pLeafKey.get());

    struct Leaf {
        TestCert eCert;
        CertSpec stSpec;
        X509* pIssuer;
        EVP_PKEY* pIssuerKey;
    };
    const Leaf kLeaves[] = {
        {TestCert::Server, {"127.0.0.1", -kDay, 30 * kDay, false, kServerNames}, pCa.get(), pCaKey.get()},
        {TestCert::Expired, {"127.0.0.1", -2 * kDay, -kDay, false, kServerNames}, pCa.get(), pCaKey.get()},
        {TestCert::WrongName, {"wrong.example", -kDay, 30 * kDay, false, "DNS:wrong.example"}, pCa.get(),
         pCaKey.get()},
        {TestCert::Untrusted, {"127.0.0.1", -kDay, 30 * kDay, false, kServerNames}, pOtherCa.get(),
         pOtherCaKey.get()},
        {TestCert::IpOnly, {kTestHostName, -kDay, 30 * kDay, false, "IP:127.0.0.1"}, pCa.get(), pCaKey.get()},
    };
    for (const Leaf& leaf : kLeaves) {
        const CertPtr pCert = MakeCert(leaf.stSpec, pLeafKey.get(), leaf.pIssuer, leaf.pIssuerKey);
        WritePem(CertFile(leaf.eCert), pCert.get(), nullptr);
    }
}

TestPki::~TestPki() {
    std::error_code ec;
    std::filesystem::remove_all(m_strDir, ec);
}

std::string TestPki::CertFile(TestCert eCert) const { return m_strDir + "/" + FileName(eCert); }

void TestPki::TrustTestCa() const {
    SetEnvironment("SSL_CERT_FILE", m_strCaFile);
    SetEnvironment("SSL_CERT_DIR", m_strCertDir);
    // The library loads its trust store once per process.
    ForgetProcessTrustStore();
}

}  // namespace zqtest
