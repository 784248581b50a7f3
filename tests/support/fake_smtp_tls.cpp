#include "support/fake_smtp_tls.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace nota::test {
namespace {

// The directory and file paths are kept at namespace scope because the atexit handler RemoveFiles
// takes no arguments and reads them when the process ends.
std::string g_dir;
std::string g_file;

void RemoveFiles() {
    // The file goes first because rmdir only removes an empty directory.
    if (!g_file.empty()) unlink(g_file.c_str());
    if (!g_dir.empty()) rmdir(g_dir.c_str());
}

void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject, as it is self-signed.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) throw std::runtime_error("test certificate extension");
    // X509_add_ext stores its own copy, so the extension built here is freed right after.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

TestTls Make() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (key == nullptr || cert == nullptr) throw std::runtime_error("test certificate");
    // Version value 2 is X.509 v3, which the extensions below require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour in the past, so small clock differences do not reject it, until seven
    // days ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    // CA:TRUE with keyCertSign lets the client load this leaf itself as its trust anchor.
    AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, NID_key_usage, "critical,keyCertSign,digitalSignature");
    AddExtension(cert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    if (X509_sign(cert, key, EVP_sha256()) == 0) throw std::runtime_error("test certificate signature");

    TestTls tls;
    char dir[] = "/tmp/nota-tls-XXXXXX";
    if (mkdtemp(dir) == nullptr) throw std::runtime_error("test certificate directory");
    tls.certificateFile = std::string(dir) + "/server.pem";
    g_dir = dir;
    g_file = tls.certificateFile;
    // Registered only once, since Make runs only from the static initialiser in TestTlsSetup.
    std::atexit(&RemoveFiles);
    FILE* f = std::fopen(tls.certificateFile.c_str(), "w");
    if (f == nullptr) throw std::runtime_error("test certificate file");
    PEM_write_X509(f, cert);
    std::fclose(f);

    tls.serverContext = SSL_CTX_new(TLS_server_method());
    if (tls.serverContext == nullptr || SSL_CTX_use_certificate(tls.serverContext, cert) != 1 ||
        SSL_CTX_use_PrivateKey(tls.serverContext, key) != 1)
        throw std::runtime_error("test server context");
    // The context took its own references to the certificate and key, so these local ones can be
    // released.
    X509_free(cert);
    EVP_PKEY_free(key);
    return tls;
}

}  // namespace

const TestTls& TestTlsSetup() {
    // A function-local static is initialised once, and that initialisation is thread-safe, so
    // concurrent first callers share one certificate.
    static const TestTls tls = Make();
    return tls;
}

}  // namespace nota::test
