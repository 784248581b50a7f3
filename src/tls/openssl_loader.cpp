/*
 * Loads OpenSSL 3 at run time with dlopen, fills a table of function pointers by symbol name, and
 * runs the library's one-time setup. Every piece of state lives in one process-wide LoaderState.
 * LoadTlsLibrary does the load once under its mutex, SetTlsLibraryDirectory changes where the next
 * load looks, and Unload, run when that state is destroyed at exit, undoes the setup and closes
 * both handles. A failed load leaves the loaded flag false, so a later call tries again.
 */
#include "tls/openssl_loader.h"

#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace nota {
namespace {

// OPENSSL_init_ssl options standing in for the initialisation calls that
// became macros in OpenSSL 1.1.
constexpr uint64_t kInitLoadCryptoStrings = 0x00000002L;
// Passed together as the options of OPENSSL_init_ssl only when SSL_load_error_strings is not
// exported.
constexpr uint64_t kInitLoadSslStrings = 0x00200000L;

// Only the OpenSSL 3 series: 1.1 has no security fixes any more, and an
// unversioned development name may point at any library at all.
constexpr const char* kCryptoLibrary = "libcrypto.so.3";
constexpr const char* kSslLibrary = "libssl.so.3";

// The mutex serialises loading, unloading and directory changes. The atomic flag is read without
// it on LoadTlsLibrary's fast path.
struct LoaderState {
    std::mutex lock;
    std::atomic<bool> loaded{false};
    std::string directory;
    void* crypto = nullptr;
    void* ssl = nullptr;
    TOpenSslApi api;
    // One mutex per lock index the library asks for; lockCount is its length and the bound
    // LockingCallback checks.
    std::unique_ptr<std::mutex[]> locks;
    int lockCount = 0;

    ~LoaderState() { Unload(); }
    void Unload();
};

// A function-local static, so it is built on first use and destroyed at exit, and its destructor
// runs Unload.
LoaderState& State() {
    static LoaderState state;
    return state;
}

// Old OpenSSL versions ask the application to lock on their behalf.
void LockingCallback(int mode, int n, const char*, int) {
    LoaderState& s = State();
    // An index outside the array, including any call when no array was allocated and lockCount is
    // 0, is ignored.
    if (n < 0 || n >= s.lockCount) return;
    if (mode & 1)
        s.locks[n].lock();  // CRYPTO_LOCK
    else
        s.locks[n].unlock();
}

template <typename F>
void Take(void* lib, const char* name, F& slot) {
    // dlsym yields nullptr for a symbol the library does not export, and that leaves the slot
    // empty.
    slot = reinterpret_cast<F>(dlsym(lib, name));
}

template <typename F>
void TakeEither(void* lib, const char* name, const char* newerName, F& slot) {
    // The first name is preferred; the second is tried only when the first is absent.
    Take(lib, name, slot);
    if (slot == nullptr) Take(lib, newerName, slot);
}

void TakeEntryPoints(void* ssl, void* crypto, TOpenSslApi& a) {
    Take(ssl, "SSL_get_error", a.SSL_get_error);
    Take(ssl, "SSL_library_init", a.SSL_library_init);
    Take(ssl, "OPENSSL_init_ssl", a.OPENSSL_init_ssl);
    Take(ssl, "SSL_load_error_strings", a.SSL_load_error_strings);
    Take(ssl, "SSL_CTX_set_cipher_list", a.SSL_CTX_set_cipher_list);
    Take(ssl, "SSL_CTX_new", a.SSL_CTX_new);
    Take(ssl, "SSL_CTX_free", a.SSL_CTX_free);
    Take(ssl, "SSL_set_fd", a.SSL_set_fd);
    Take(ssl, "SSLv2_method", a.SSLv2_method);
    Take(ssl, "SSLv3_method", a.SSLv3_method);
    Take(ssl, "TLSv1_method", a.TLSv1_method);
    Take(ssl, "TLSv1_1_method", a.TLSv1_1_method);
    Take(ssl, "TLSv1_2_method", a.TLSv1_2_method);
    Take(ssl, "TLSv1_3_method", a.TLSv1_3_method);
    Take(ssl, "SSLv23_method", a.SSLv23_method);
    Take(ssl, "TLS_method", a.TLS_method);
    Take(ssl, "SSL_CTX_use_PrivateKey", a.SSL_CTX_use_PrivateKey);
    Take(ssl, "SSL_CTX_use_PrivateKey_ASN1", a.SSL_CTX_use_PrivateKey_ASN1);
    Take(ssl, "SSL_CTX_use_PrivateKey_file", a.SSL_CTX_use_PrivateKey_file);
    Take(ssl, "SSL_CTX_use_certificate", a.SSL_CTX_use_certificate);
    Take(ssl, "SSL_CTX_use_certificate_ASN1", a.SSL_CTX_use_certificate_ASN1);
    Take(ssl, "SSL_CTX_use_certificate_file", a.SSL_CTX_use_certificate_file);
    Take(ssl, "SSL_CTX_use_certificate_chain_file", a.SSL_CTX_use_certificate_chain_file);
    Take(ssl, "SSL_CTX_check_private_key", a.SSL_CTX_check_private_key);
    Take(ssl, "SSL_CTX_set_default_passwd_cb", a.SSL_CTX_set_default_passwd_cb);
    Take(ssl, "SSL_CTX_set_default_passwd_cb_userdata", a.SSL_CTX_set_default_passwd_cb_userdata);
    Take(ssl, "SSL_CTX_load_verify_locations", a.SSL_CTX_load_verify_locations);
    Take(ssl, "SSL_CTX_set_default_verify_paths", a.SSL_CTX_set_default_verify_paths);
    Take(ssl, "SSL_CTX_ctrl", a.SSL_CTX_ctrl);
    Take(ssl, "SSL_new", a.SSL_new);
    Take(ssl, "SSL_free", a.SSL_free);
    Take(ssl, "SSL_accept", a.SSL_accept);
    Take(ssl, "SSL_connect", a.SSL_connect);
    Take(ssl, "SSL_shutdown", a.SSL_shutdown);
    Take(ssl, "SSL_read", a.SSL_read);
    Take(ssl, "SSL_peek", a.SSL_peek);
    Take(ssl, "SSL_write", a.SSL_write);
    Take(ssl, "SSL_pending", a.SSL_pending);
    TakeEither(ssl, "SSL_get_peer_certificate", "SSL_get1_peer_certificate", a.SSL_get_peer_certificate);
    Take(ssl, "SSL_get_version", a.SSL_get_version);
    Take(ssl, "SSL_CTX_set_verify", a.SSL_CTX_set_verify);
    Take(ssl, "SSL_get_current_cipher", a.SSL_get_current_cipher);
    Take(ssl, "SSL_CIPHER_get_name", a.SSL_CIPHER_get_name);
    Take(ssl, "SSL_CIPHER_get_bits", a.SSL_CIPHER_get_bits);
    Take(ssl, "SSL_get_verify_result", a.SSL_get_verify_result);
    Take(ssl, "SSL_ctrl", a.SSL_ctrl);
    Take(ssl, "SSL_set1_host", a.SSL_set1_host);
    Take(ssl, "SSL_get0_param", a.SSL_get0_param);

    TakeEither(crypto, "OpenSSL_version", "SSLeay_version", a.OpenSSL_version);
    Take(crypto, "ERR_get_error", a.ERR_get_error);
    Take(crypto, "ERR_error_string_n", a.ERR_error_string_n);
    Take(crypto, "ERR_clear_error", a.ERR_clear_error);
    Take(crypto, "ERR_free_strings", a.ERR_free_strings);
    Take(crypto, "ERR_remove_state", a.ERR_remove_state);
    Take(crypto, "OPENSSL_add_all_algorithms_noconf", a.OPENSSL_add_all_algorithms_noconf);
    Take(crypto, "EVP_cleanup", a.EVP_cleanup);
    Take(crypto, "CRYPTO_cleanup_all_ex_data", a.CRYPTO_cleanup_all_ex_data);
    Take(crypto, "RAND_screen", a.RAND_screen);
    Take(crypto, "RAND_poll", a.RAND_poll);
    Take(crypto, "CRYPTO_num_locks", a.CRYPTO_num_locks);
    Take(crypto, "CRYPTO_set_locking_callback", a.CRYPTO_set_locking_callback);
    Take(crypto, "X509_free", a.X509_free);
    Take(crypto, "X509_verify_cert_error_string", a.X509_verify_cert_error_string);
    Take(crypto, "X509_VERIFY_PARAM_set1_ip_asc", a.X509_VERIFY_PARAM_set1_ip_asc);
    Take(crypto, "EVP_PKEY_free", a.EVP_PKEY_free);
    Take(crypto, "BIO_new_mem_buf", a.BIO_new_mem_buf);
    Take(crypto, "BIO_free", a.BIO_free);
    Take(crypto, "d2i_PKCS12_bio", a.d2i_PKCS12_bio);
    Take(crypto, "PKCS12_parse", a.PKCS12_parse);
    Take(crypto, "PKCS12_free", a.PKCS12_free);
    Take(crypto, "X509_digest", a.X509_digest);
    Take(crypto, "EVP_Digest", a.EVP_Digest);
    Take(crypto, "EVP_sha256", a.EVP_sha256);
    Take(crypto, "EVP_sha512", a.EVP_sha512);
    Take(crypto, "PEM_read_bio_PUBKEY", a.PEM_read_bio_PUBKEY);
    Take(crypto, "EVP_PKEY_CTX_new", a.EVP_PKEY_CTX_new);
    Take(crypto, "EVP_PKEY_CTX_free", a.EVP_PKEY_CTX_free);
    Take(crypto, "EVP_PKEY_encrypt_init", a.EVP_PKEY_encrypt_init);
    Take(crypto, "EVP_PKEY_CTX_set_rsa_padding", a.EVP_PKEY_CTX_set_rsa_padding);
    Take(crypto, "EVP_PKEY_encrypt", a.EVP_PKEY_encrypt);
    Take(crypto, "EVP_PKEY_get_size", a.EVP_PKEY_get_size);
}

void Initialise(LoaderState& s) {
    TOpenSslApi& a = s.api;
    // The older entry point is preferred, and OPENSSL_init_ssl is used only when it is missing.
    if (a.SSL_library_init)
        a.SSL_library_init();
    else if (a.OPENSSL_init_ssl)
        a.OPENSSL_init_ssl(0, nullptr);
    if (a.SSL_load_error_strings)
        a.SSL_load_error_strings();
    else if (a.OPENSSL_init_ssl)
        a.OPENSSL_init_ssl(kInitLoadSslStrings | kInitLoadCryptoStrings, nullptr);
    if (a.OPENSSL_add_all_algorithms_noconf) a.OPENSSL_add_all_algorithms_noconf();
    if (a.RAND_poll) a.RAND_poll();
    // Both functions must be present. The mutex array is built before the callback is registered,
    // so the callback never indexes an absent array.
    if (a.CRYPTO_num_locks && a.CRYPTO_set_locking_callback) {
        s.lockCount = a.CRYPTO_num_locks();
        if (s.lockCount > 0) {
            s.locks = std::make_unique<std::mutex[]>(static_cast<size_t>(s.lockCount));
            a.CRYPTO_set_locking_callback(&LockingCallback);
        }
    }
}

void LoaderState::Unload() {
    std::lock_guard<std::mutex> guard(lock);
    // Nothing to undo when no load has succeeded.
    if (!loaded.load()) return;
    // The callback is removed before the handles close, so the library cannot call back into the
    // lock array while shutting down.
    if (api.CRYPTO_set_locking_callback && locks) api.CRYPTO_set_locking_callback(nullptr);
    if (api.EVP_cleanup) api.EVP_cleanup();
    if (api.CRYPTO_cleanup_all_ex_data) api.CRYPTO_cleanup_all_ex_data();
    if (api.ERR_remove_state) api.ERR_remove_state(0);
    // The entry points stay in `api`: current OpenSSL libraries are never
    // unmapped, so a late Release elsewhere still finds its functions.
    dlclose(ssl);
    dlclose(crypto);
    // Cleared handles and a false flag make the next LoadTlsLibrary open the libraries afresh.
    ssl = crypto = nullptr;
    loaded.store(false);
}

}  // namespace

const TOpenSslApi* LoadTlsLibrary() {
    LoaderState& s = State();
    // Fast path: the acquire pairs with the release store below, so a caller that sees true also
    // sees the filled table.
    if (s.loaded.load(std::memory_order_acquire)) return &s.api;
    std::lock_guard<std::mutex> guard(s.lock);
    // Checked again under the mutex, since another thread may have finished loading while this one
    // waited; the mutex already orders it, so a relaxed read is enough.
    if (s.loaded.load(std::memory_order_relaxed)) return &s.api;

    std::string dir = s.directory;
    // An empty directory leaves the bare file name, which dlopen looks up on the system's search
    // path; "/opt/ssl" becomes "/opt/ssl/".
    if (!dir.empty() && dir.back() != '/') dir += '/';
    void* crypto = dlopen((dir + kCryptoLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
    // libssl is opened only after libcrypto has been opened.
    void* ssl = crypto != nullptr ? dlopen((dir + kSslLibrary).c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (crypto == nullptr || ssl == nullptr) {
        if (ssl != nullptr) dlclose(ssl);
        if (crypto != nullptr) dlclose(crypto);
        // The flag stays false and no handle is kept, so a later call retries, for example after a
        // new directory is set.
        return nullptr;
    }
    // Cleared before filling, so the table holds no pointer left over from an earlier load.
    s.api = TOpenSslApi{};
    TakeEntryPoints(ssl, crypto, s.api);
    Initialise(s);
    s.crypto = crypto;
    s.ssl = ssl;
    // Published last, after the entry points are taken and the library is set up.
    s.loaded.store(true, std::memory_order_release);
    return &s.api;
}

bool TlsLibraryLoaded() { return State().loaded.load(); }

// Under the mutex so it cannot change the path while a load is reading it; only the next load uses
// the new value.
void SetTlsLibraryDirectory(const std::string& directory) {
    LoaderState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.directory = directory;
}

std::string TlsLibraryVersion() {
    // Only reads the table of an earlier load and never triggers one.
    const TOpenSslApi* a = TlsLibraryLoaded() ? &State().api : nullptr;
    if (a == nullptr || a->OpenSSL_version == nullptr) return "";
    const char* v = a->OpenSSL_version(0);
    // A null version text also gives an empty string.
    return v ? v : "";
}

}  // namespace nota
