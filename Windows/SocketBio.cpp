#include "Windows/SocketBio.h"

#include <cstdint>

namespace {

// What a non-blocking socket, or a blocking one whose receive time-out ran
// out, answers when nothing can move yet: the caller waits and tries again.
bool ShouldRetry(int nError) {
    constexpr int kRetry[] = {plat::kWsaEWouldBlock, 10004 /* WSAEINTR */,
                              10036 /* WSAEINPROGRESS */, 10037 /* WSAEALREADY */};
    for (int n : kRetry)
        if (n == nError) return true;
    return false;
}

plat::Socket SocketOf(BIO* pBio) {
    return static_cast<plat::Socket>(reinterpret_cast<intptr_t>(BIO_get_data(pBio)));
}

int BioWrite(BIO* pBio, const char* pData, int nLen) {
    BIO_clear_retry_flags(pBio);
    const int n = plat::Send(SocketOf(pBio), pData, nLen);
    if (n < 0 && ShouldRetry(plat::WSAGetLastError())) BIO_set_retry_write(pBio);
    return n;
}

int BioRead(BIO* pBio, char* pData, int nLen) {
    if (pData == nullptr) return 0;
    BIO_clear_retry_flags(pBio);
    const int n = plat::Recv(SocketOf(pBio), pData, nLen);
    if (n == 0) BIO_set_flags(pBio, BIO_FLAGS_IN_EOF);  // the peer closed its side
    if (n < 0 && ShouldRetry(plat::WSAGetLastError())) BIO_set_retry_read(pBio);
    return n;
}

int BioPuts(BIO* pBio, const char* psz) {
    int nLen = 0;
    while (psz[nLen] != '\0') ++nLen;
    return BioWrite(pBio, psz, nLen);
}

long BioCtrl(BIO* pBio, int nCmd, long nArg, void* pArg) {
    switch (nCmd) {
        case BIO_C_GET_FD:
            // OpenSSL keeps descriptors in an int; a Windows socket handle's
            // value fits, as OpenSSL's own socket BIO assumes.
            if (pArg != nullptr) *static_cast<int*>(pArg) = static_cast<int>(SocketOf(pBio));
            return static_cast<long>(SocketOf(pBio));
        case BIO_CTRL_GET_CLOSE: return BIO_get_shutdown(pBio);
        case BIO_CTRL_SET_CLOSE: BIO_set_shutdown(pBio, static_cast<int>(nArg)); return 1;
        case BIO_CTRL_EOF: return BIO_test_flags(pBio, BIO_FLAGS_IN_EOF) != 0;
        case BIO_CTRL_DUP:
        case BIO_CTRL_FLUSH: return 1;
        default: return 0;
    }
}

int BioCreate(BIO* pBio) {
    BIO_set_data(pBio, reinterpret_cast<void*>(static_cast<intptr_t>(plat::kInvalidSocket)));
    return 1;
}

// Made once and kept for the life of the process: connections on other
// threads may still use it while the process ends.
const BIO_METHOD* SocketMethod() {
    static BIO_METHOD* pMethod = [] {
        BIO_METHOD* p =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR,
                         "zq socket");
        if (p != nullptr) {
            BIO_meth_set_write(p, BioWrite);
            BIO_meth_set_read(p, BioRead);
            BIO_meth_set_puts(p, BioPuts);
            BIO_meth_set_ctrl(p, BioCtrl);
            BIO_meth_set_create(p, BioCreate);
        }
        return p;
    }();
    return pMethod;
}

}  // namespace

BIO* NewSocketBio(plat::Socket s) {
    const BIO_METHOD* pMethod = SocketMethod();
    BIO* pBio = pMethod != nullptr ? BIO_new(pMethod) : nullptr;
    if (pBio == nullptr) return nullptr;
    BIO_set_data(pBio, reinterpret_cast<void*>(static_cast<intptr_t>(s)));
    BIO_set_shutdown(pBio, BIO_NOCLOSE);
    BIO_set_init(pBio, 1);
    return pBio;
}
