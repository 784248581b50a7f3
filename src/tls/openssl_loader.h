// OpenSSL 3, loaded at run time on first use, for every link of the program
// that speaks TLS (the database and the mail relay) and for the few digests
// and the RSA encryption the database login needs. Machines without it still
// send plain mail and log in on plain links; a TLS request then fails with
// "Error loading OpenSSL lib". Only libssl.so.3 and libcrypto.so.3 are
// loaded: older series are out of support and an unversioned name may point
// at anything. Every entry point is taken by name and may be missing; a
// missing one is simply not called. No OpenSSL header is included: its
// handles are opaque pointers here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nota {

struct TOpenSslApi {
    using Fn = void (*)();
    // --- TLS library ---
    int (*SSL_get_error)(const void* ssl, int ret) = nullptr;
    int (*SSL_library_init)() = nullptr;
    int (*OPENSSL_init_ssl)(uint64_t opts, const void* settings) = nullptr;
    void (*SSL_load_error_strings)() = nullptr;
    int (*SSL_CTX_set_cipher_list)(void* ctx, const char* list) = nullptr;
    void* (*SSL_CTX_new)(const void* method) = nullptr;
    void (*SSL_CTX_free)(void* ctx) = nullptr;
    int (*SSL_set_fd)(void* ssl, int fd) = nullptr;
    const void* (*SSLv2_method)() = nullptr;
    const void* (*SSLv3_method)() = nullptr;
    const void* (*TLSv1_method)() = nullptr;
    const void* (*TLSv1_1_method)() = nullptr;
    const void* (*TLSv1_2_method)() = nullptr;
    const void* (*TLSv1_3_method)() = nullptr;
    const void* (*SSLv23_method)() = nullptr;
    const void* (*TLS_method)() = nullptr;
    int (*SSL_CTX_use_PrivateKey)(void* ctx, void* pkey) = nullptr;
    int (*SSL_CTX_use_PrivateKey_ASN1)(int type, void* ctx, const unsigned char* d, long len) = nullptr;
    int (*SSL_CTX_use_PrivateKey_file)(void* ctx, const char* file, int type) = nullptr;
    int (*SSL_CTX_use_certificate)(void* ctx, void* x509) = nullptr;
    int (*SSL_CTX_use_certificate_ASN1)(void* ctx, int len, const unsigned char* d) = nullptr;
    int (*SSL_CTX_use_certificate_file)(void* ctx, const char* file, int type) = nullptr;
    int (*SSL_CTX_use_certificate_chain_file)(void* ctx, const char* file) = nullptr;
    int (*SSL_CTX_check_private_key)(const void* ctx) = nullptr;
    void (*SSL_CTX_set_default_passwd_cb)(void* ctx, int (*cb)(char*, int, int, void*)) = nullptr;
    void (*SSL_CTX_set_default_passwd_cb_userdata)(void* ctx, void* userdata) = nullptr;
    int (*SSL_CTX_load_verify_locations)(void* ctx, const char* file, const char* path) = nullptr;
    int (*SSL_CTX_set_default_verify_paths)(void* ctx) = nullptr;
    long (*SSL_CTX_ctrl)(void* ctx, int cmd, long larg, void* parg) = nullptr;
    void* (*SSL_new)(void* ctx) = nullptr;
    void (*SSL_free)(void* ssl) = nullptr;
    int (*SSL_accept)(void* ssl) = nullptr;
    int (*SSL_connect)(void* ssl) = nullptr;
    int (*SSL_shutdown)(void* ssl) = nullptr;
    int (*SSL_read)(void* ssl, void* buf, int num) = nullptr;
    int (*SSL_peek)(void* ssl, void* buf, int num) = nullptr;
    int (*SSL_write)(void* ssl, const void* buf, int num) = nullptr;
    int (*SSL_pending)(const void* ssl) = nullptr;
    // SSL_get1_peer_certificate where the old name is gone; either way the
    // caller owns the result.
    void* (*SSL_get_peer_certificate)(const void* ssl) = nullptr;
    const char* (*SSL_get_version)(const void* ssl) = nullptr;
    void (*SSL_CTX_set_verify)(void* ctx, int mode, int (*cb)(int, void*)) = nullptr;
    const void* (*SSL_get_current_cipher)(const void* ssl) = nullptr;
    const char* (*SSL_CIPHER_get_name)(const void* cipher) = nullptr;
    int (*SSL_CIPHER_get_bits)(const void* cipher, int* alg_bits) = nullptr;
    long (*SSL_get_verify_result)(const void* ssl) = nullptr;
    long (*SSL_ctrl)(void* ssl, int cmd, long larg, void* parg) = nullptr;
    int (*SSL_set1_host)(void* ssl, const char* hostname) = nullptr;
    void* (*SSL_get0_param)(void* ssl) = nullptr;

    // --- crypto library ---
    const char* (*OpenSSL_version)(int type) = nullptr;  // or SSLeay_version
    unsigned long (*ERR_get_error)() = nullptr;
    void (*ERR_error_string_n)(unsigned long e, char* buf, size_t len) = nullptr;
    void (*ERR_clear_error)() = nullptr;
    void (*ERR_free_strings)() = nullptr;
    void (*ERR_remove_state)(unsigned long pid) = nullptr;
    void (*OPENSSL_add_all_algorithms_noconf)() = nullptr;
    void (*EVP_cleanup)() = nullptr;
    void (*CRYPTO_cleanup_all_ex_data)() = nullptr;
    void (*RAND_screen)() = nullptr;
    int (*RAND_poll)() = nullptr;
    int (*CRYPTO_num_locks)() = nullptr;
    void (*CRYPTO_set_locking_callback)(void (*cb)(int mode, int n, const char* file, int line)) = nullptr;
    void (*X509_free)(void* x509) = nullptr;
    const char* (*X509_verify_cert_error_string)(long n) = nullptr;
    int (*X509_VERIFY_PARAM_set1_ip_asc)(void* param, const char* ip) = nullptr;
    void (*EVP_PKEY_free)(void* pkey) = nullptr;
    void* (*BIO_new_mem_buf)(const void* buf, int len) = nullptr;
    int (*BIO_free)(void* bio) = nullptr;
    void* (*d2i_PKCS12_bio)(void* bio, void** p12) = nullptr;
    int (*PKCS12_parse)(void* p12, const char* pass, void** pkey, void** cert, void** ca) = nullptr;
    void (*PKCS12_free)(void* p12) = nullptr;
    int (*X509_digest)(const void* x509, const void* md, unsigned char* out, unsigned int* len) = nullptr;
    // Digests and public-key encryption for the database login.
    int (*EVP_Digest)(const void* data, size_t count, unsigned char* md, unsigned int* size, const void* type,
                      void* impl) = nullptr;
    const void* (*EVP_sha256)() = nullptr;
    const void* (*EVP_sha512)() = nullptr;
    void* (*PEM_read_bio_PUBKEY)(void* bio, void** x, void* cb, void* u) = nullptr;
    void* (*EVP_PKEY_CTX_new)(void* pkey, void* engine) = nullptr;
    void (*EVP_PKEY_CTX_free)(void* ctx) = nullptr;
    int (*EVP_PKEY_encrypt_init)(void* ctx) = nullptr;
    int (*EVP_PKEY_CTX_set_rsa_padding)(void* ctx, int padding) = nullptr;
    int (*EVP_PKEY_encrypt)(void* ctx, unsigned char* out, size_t* outlen, const unsigned char* in,
                            size_t inlen) = nullptr;
    int (*EVP_PKEY_get_size)(const void* pkey) = nullptr;
};

// The loaded library, or nullptr when it cannot be loaded. The first call
// loads under a process-wide lock; later calls only read the loaded flag.
const TOpenSslApi* LoadTlsLibrary();
bool TlsLibraryLoaded();

// A directory to load the libraries from instead of the system's search
// path. Only effective before the first successful load. Process-wide
// because the library is loaded once per process.
void SetTlsLibraryDirectory(const std::string& directory);

// The library's version text, empty when it is not loaded.
std::string TlsLibraryVersion();

}  // namespace nota
