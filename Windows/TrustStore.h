// The trust store every connect verifies the proxy's chain against: made once
// per process, by the first connect whose read finds a certificate, and shared
// by every later connect's TLS context, so that a connect neither parses the
// system's certificates again nor keeps a copy.
#pragma once

#include <openssl/ssl.h>

// Gives the context the process's trust store, loading it first if no connect
// has yet: OpenSSL's default paths (SSL_CERT_FILE and SSL_CERT_DIR override
// them), or where the platform has a root store apart from files, only the
// files those two name and then that store. A read that finds no certificate
// serves this connect only. False when no store can be made. Any thread; takes
// the store's lock, a leaf.
bool UseProcessTrustStore(SSL_CTX* pCtx);

// Tests: the next connect loads the store afresh (after a change of
// SSL_CERT_FILE). Contexts made before keep the store they were given.
void ForgetProcessTrustStore();
