// The `openssl s_server` command on a loopback port, as a TLS peer that is
// not ours: it takes the protocol options it is given (say "-tls1_1") and an
// OpenSSL configuration file of its own, with a throw-away RSA key and a
// self-signed certificate for 127.0.0.1. Stopped (its process only) when the
// object goes.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace nota::test {

class TOpenSslSServer {
public:
    // `config` becomes OPENSSL_CONF of the server (empty: the system's).
    TOpenSslSServer(const std::vector<std::string>& options, const std::string& config);
    ~TOpenSslSServer();
    TOpenSslSServer(const TOpenSslSServer&) = delete;
    TOpenSslSServer& operator=(const TOpenSslSServer&) = delete;

    int Port() const { return port_; }
    const std::string& CertificateFile() const { return cert_; }

private:
    std::string dir_, cert_, key_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

// An OpenSSL configuration that lets both ends go as low as TLS 1.0 with any
// cipher: what a careless system policy might allow. Written once into a
// temporary file whose path is returned.
const std::string& PermissiveOpenSslConfig();

}  // namespace nota::test
