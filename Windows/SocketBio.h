// The TLS connection's transport: a BIO over a connected socket that sends and
// receives through the platform layer, so that a write to a reset link fails
// with an error instead of raising a signal, with no signal calls around it.
#pragma once

#include <openssl/bio.h>

#include "platform/Platform.h"

// A BIO on the socket for both directions of one SSL (SSL_set_bio with it
// twice). It does not close the socket. Null when OpenSSL cannot make one.
// Any thread.
BIO* NewSocketBio(plat::Socket s);
