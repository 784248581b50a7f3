// What every client context of the program gets, whichever link it serves:
// TLS 1.2 as the lowest protocol version, whatever the system's OpenSSL
// configuration allows, and no cipher list of our own, so that a stricter
// system policy (a hardened openssl.cnf) still holds for us.
#pragma once

#include "tls/openssl_loader.h"

namespace nota {

// The TLS 1.2 floor on a fresh SSL_CTX. False when the library cannot set it:
// the caller then refuses to go on rather than talk a weaker protocol.
[[nodiscard]] bool ApplyTlsFloor(const TOpenSslApi& api, void* ctx);

}  // namespace nota
