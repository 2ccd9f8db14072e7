#include "Windows/TrustStore.h"

#include <openssl/err.h>
#include <openssl/x509.h>

#include <mutex>
#include <string>

#include "platform/Platform.h"

namespace {

// Never destroyed: a client thread may still connect while the process ends.
std::mutex& StoreLock() {
    static std::mutex* pMtx = new std::mutex;
    return *pMtx;
}
X509_STORE* g_pStore = nullptr;  // guarded by StoreLock()

void AddCertificate(const unsigned char* pDer, size_t nLen, void* pCtx) {
    const unsigned char* p = pDer;
    X509* pCert = d2i_X509(nullptr, &p, static_cast<long>(nLen));
    if (pCert == nullptr) return;
    // A certificate the default paths hold already is refused; that is fine.
    X509_STORE_add_cert(static_cast<X509_STORE*>(pCtx), pCert);
    X509_free(pCert);
}

// Only the file and folders the environment names, as OpenSSL's default paths
// would read them, without the built-in locations behind them.
void LoadNamedPaths(X509_STORE* pStore) {
    std::string strPath;
    if (plat::GetProcessEnvironment(X509_get_default_cert_file_env(), strPath))
        X509_STORE_load_file(pStore, strPath.c_str());
    if (plat::GetProcessEnvironment(X509_get_default_cert_dir_env(), strPath))
        X509_STORE_load_path(pStore, strPath.c_str());
}

X509_STORE* LoadStore() {
    X509_STORE* pStore = X509_STORE_new();
    if (pStore == nullptr) return nullptr;
    if (plat::kRootStoreApartFromFiles)
        LoadNamedPaths(pStore);
    else
        X509_STORE_set_default_paths(pStore);
    plat::ForEachSystemRootCertificate(AddCertificate, pStore);
    // A default path that does not exist is no failure; leave nothing of it in
    // this thread's error queue.
    ERR_clear_error();
    return pStore;
}

}  // namespace

bool UseProcessTrustStore(SSL_CTX* pCtx) {
    std::lock_guard<std::mutex> lock(StoreLock());
    if (g_pStore != nullptr) {
        SSL_CTX_set1_cert_store(pCtx, g_pStore);
        return true;
    }
    X509_STORE* pStore = LoadStore();
    if (pStore == nullptr) return false;
    SSL_CTX_set1_cert_store(pCtx, pStore);
    // A read that found no certificate (a wrong path, or a variable the host
    // sets later) is not kept, so that the next connect reads again. A folder
    // is read certificate by certificate during verification, so a store of
    // folders alone is read afresh each time too.
    if (sk_X509_OBJECT_num(X509_STORE_get0_objects(pStore)) > 0)
        g_pStore = pStore;
    else
        X509_STORE_free(pStore);
    return true;
}

void ForgetProcessTrustStore() {
    std::lock_guard<std::mutex> lock(StoreLock());
    X509_STORE_free(g_pStore);
    g_pStore = nullptr;
}
