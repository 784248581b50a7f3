// The test servers' TLS side: a self-signed certificate made when the tests
// start (key, certificate for "localhost" and 127.0.0.1) and a server context
// using it. Linked to OpenSSL directly; only the code under test loads it at
// run time.
#pragma once

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace nota::test {

struct TestTls {
    std::string certificateFile;  // PEM, usable as a trust anchor
    SSL_CTX* serverContext = nullptr;
};

// Made on first use, kept for the life of the process.
const TestTls& TestTlsSetup();

}  // namespace nota::test
