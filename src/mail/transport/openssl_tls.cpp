/*
 * Runs an OpenSSL client session over a TTcpSocket's handle, calling the library through the
 * function table that LoadTlsLibrary returns and checking entries before it calls them.
 * ClientHandshake calls Prepare, which releases any earlier session, builds a context of the
 * chosen protocol type, applies verification and credentials and creates the session.
 * ClientHandshake then binds the socket handle, sends the server name, runs the handshake and
 * checks the pin, the verify result and the OnVerifyCert hook. WriteEncrypted, ReadDecrypted and
 * PendingDecrypted then carry the socket's traffic, and Shutdown or the destructor free the
 * objects through Release. Failures leave a number in error_ and a text in errorText_.
 */
#include "mail/transport/openssl_tls.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/clock.h"
#include "tls/sigpipe_guard.h"
#include "tls/tls_floor.h"
#include "mail/transport/socket_errors.h"
#include "mail/transport/tcp_socket.h"

namespace nota {
namespace {

// Values compared with SSL_get_error results, or passed as the ctrl, file-type and key-type
// arguments of the library calls below.
constexpr int kErrorNone = 0;
constexpr int kErrorWantRead = 2;
constexpr int kErrorWantWrite = 3;
constexpr int kErrorSyscall = 5;
constexpr int kErrorZeroReturn = 6;
constexpr int kCtrlSetTlsextHostname = 55;
constexpr long kNameTypeHostName = 0;
constexpr int kCtrlClearMode = 78;
constexpr long kModeAutoRetry = 0x4;
constexpr int kFileTypePem = 1;
constexpr int kPkeyRsa = 6;

// Password hook for encrypted keys; userdata is the TOpenSslTls that Prepare registers. It copies
// at most size-1 bytes and adds a terminator, so with size 4 and password "secret" it copies "sec"
// and returns 3.
int PasswordCallback(char* buf, int size, int, void* userdata) {
    if (userdata == nullptr || size <= 0) return 0;
    const std::string& password = static_cast<TOpenSslTls*>(userdata)->KeyPassword;
    const size_t n = std::min(password.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, password.data(), n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

bool IsIpAddress(const std::string& host) {
    // An in6_addr is large enough for the result of either family's parse.
    in6_addr ip;
    return inet_pton(AF_INET, host.c_str(), &ip) == 1 || inet_pton(AF_INET6, host.c_str(), &ip) == 1;
}

// "sha256:AB:CD..." and "sha256:abcd..." name the same certificate.
std::string NormalisedFingerprint(const std::string& text) {
    // Lower-cases everything; a colon is dropped only once the output already starts with "sha256"
    // and is longer than six characters. For "SHA256:AB:CD", the first colon arrives when the
    // output is "sha256" (length 6) and is kept, the next is dropped, giving "sha256:abcd".
    std::string out;
    for (char c : text) {
        if (c == ':' && out.rfind("sha256", 0) == 0 && out.size() > 6) continue;
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return out;
}

bool SameFingerprint(const std::string& pinned, const std::string& seen) {
    // An empty observed fingerprint, such as when the peer sent no certificate, never matches a
    // pin.
    return !seen.empty() && NormalisedFingerprint(pinned) == NormalisedFingerprint(seen);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    // Binary mode keeps PFX bytes unchanged; false only when the file cannot be opened.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

TOpenSslTls::TOpenSslTls(TTcpSocket& socket) : TCustomTls(socket) {}

TOpenSslTls::~TOpenSslTls() { Release(); }

// Factory that hands the socket a TLS object behind the TCustomTls interface.
std::unique_ptr<TCustomTls> MakeOpenSslTls(TTcpSocket& socket) { return std::make_unique<TOpenSslTls>(socket); }

std::string TOpenSslTls::LibVersion() { return TlsLibraryVersion(); }

void TOpenSslTls::CollectTlsError() {
    // Takes the oldest queued library error, then clears the queue so a later failure does not
    // report a stale entry.
    unsigned long e = 0;
    if (api_ != nullptr && api_->ERR_get_error != nullptr) e = api_->ERR_get_error();
    if (api_ != nullptr && api_->ERR_clear_error != nullptr) api_->ERR_clear_error();
    error_ = static_cast<int>(e);
    errorText_.clear();
    if (e != 0 && api_->ERR_error_string_n != nullptr) {
        char text[256] = {};
        api_->ERR_error_string_n(e, text, sizeof text);
        errorText_ = text;
    }
}

void TOpenSslTls::StoreIoError(int code) {
    // errno is saved first because the library calls in CollectTlsError may overwrite it.
    const int savedErrno = errno;
    CollectTlsError();
    error_ = code;
    // Without a library text, say what the socket underneath reported.
    if (errorText_.empty() && code == kErrorSyscall && savedErrno != 0)
        errorText_ = SocketErrorText(SocketErrorFromErrno(savedErrno));
}

// Frees the session before the context it was made from. Safe to call repeatedly because the
// pointers are nulled, and it always reports success so Shutdown can return its result.
bool TOpenSslTls::Release() {
    if (api_ != nullptr) {
        if (ssl_ != nullptr && api_->SSL_free) api_->SSL_free(ssl_);
        if (ctx_ != nullptr) {
            if (api_->SSL_CTX_free) api_->SSL_CTX_free(ctx_);
            if (api_->ERR_remove_state) api_->ERR_remove_state(0);
        }
    }
    ssl_ = nullptr;
    ctx_ = nullptr;
    enabled_ = false;
    return true;
}

bool TOpenSslTls::LoadPfx(const std::string& data) {
    const TOpenSslApi& a = *api_;
    if (!a.BIO_new_mem_buf || !a.BIO_free || !a.d2i_PKCS12_bio || !a.PKCS12_parse || !a.PKCS12_free ||
        !a.SSL_CTX_use_certificate || !a.SSL_CTX_use_PrivateKey)
        return false;
    // The memory BIO only reads from data; it is freed right after parsing because the parsed
    // PKCS#12 object no longer needs it.
    void* bio = a.BIO_new_mem_buf(data.data(), static_cast<int>(data.size()));
    if (bio == nullptr) return false;
    void* p12 = a.d2i_PKCS12_bio(bio, nullptr);
    a.BIO_free(bio);
    if (p12 == nullptr) return false;
    void* key = nullptr;
    void* cert = nullptr;
    // KeyPassword decrypts the bundle; the chain is not requested, and loading stops at the first
    // step that fails.
    bool ok = a.PKCS12_parse(p12, KeyPassword.c_str(), &key, &cert, nullptr) > 0 && cert && key &&
              a.SSL_CTX_use_certificate(ctx_, cert) > 0 && a.SSL_CTX_use_PrivateKey(ctx_, key) > 0;
    // The local certificate and key are freed whether or not loading succeeded.
    if (cert && a.X509_free) a.X509_free(cert);
    if (key && a.EVP_PKEY_free) a.EVP_PKEY_free(key);
    a.PKCS12_free(p12);
    return ok;
}

// Certificates and keys for the rare peer that asks for a client
// certificate, and extra trust anchors; the mail path configures none.
bool TOpenSslTls::LoadCredentials() {
    const TOpenSslApi& a = *api_;
    if (!CertificateFile.empty()) {
        // The chain-file loader is preferred, so intermediates in the same PEM file are sent too;
        // without it only the single certificate is loaded.
        int r = a.SSL_CTX_use_certificate_chain_file
                    ? a.SSL_CTX_use_certificate_chain_file(ctx_, CertificateFile.c_str())
                : a.SSL_CTX_use_certificate_file
                    ? a.SSL_CTX_use_certificate_file(ctx_, CertificateFile.c_str(), kFileTypePem)
                    : 0;
        if (r <= 0) return false;
    }
    if (!Certificate.empty()) {
        if (!a.SSL_CTX_use_certificate_ASN1 ||
            a.SSL_CTX_use_certificate_ASN1(ctx_, static_cast<int>(Certificate.size()),
                                           reinterpret_cast<const unsigned char*>(Certificate.data())) <= 0)
            return false;
    }
    if (!PrivateKeyFile.empty()) {
        if (!a.SSL_CTX_use_PrivateKey_file ||
            a.SSL_CTX_use_PrivateKey_file(ctx_, PrivateKeyFile.c_str(), kFileTypePem) <= 0)
            return false;
    }
    if (!PrivateKey.empty()) {
        if (!a.SSL_CTX_use_PrivateKey_ASN1 ||
            a.SSL_CTX_use_PrivateKey_ASN1(kPkeyRsa, ctx_, reinterpret_cast<const unsigned char*>(PrivateKey.data()),
                                          static_cast<long>(PrivateKey.size())) <= 0)
            return false;
    }
    // Both files are added as trust locations; an empty name is skipped, and a file that fails to
    // load ends the whole setup.
    for (const std::string* file : {&CertCAFile, &TrustCertificateFile}) {
        if (file->empty()) continue;
        if (!a.SSL_CTX_load_verify_locations || a.SSL_CTX_load_verify_locations(ctx_, file->c_str(), nullptr) <= 0)
            return false;
    }
    // Inline PFX bytes are tried before the PFX file; when both are set, both are loaded in that
    // order.
    if (!PFX.empty() && !LoadPfx(PFX)) return false;
    if (!PFXfile.empty()) {
        std::string data;
        if (!ReadWholeFile(PFXfile, data) || !LoadPfx(data)) return false;
    }
    return true;
}

bool TOpenSslTls::Prepare() {
    // Any earlier session and context are freed, so each handshake starts from fresh objects.
    Release();
    ClearError();
    api_ = LoadTlsLibrary();
    if (api_ == nullptr) {
        error_ = -1;
        errorText_ = "Error loading OpenSSL lib";
        return false;
    }
    const TOpenSslApi& a = *api_;
    // Yields null when the library lacks the requested method, so an unsupported protocol type
    // ends as a failed Prepare.
    auto contextFrom = [&](const void* (*method)()) -> void* {
        if (method == nullptr || a.SSL_CTX_new == nullptr) return nullptr;
        const void* m = method();
        return m ? a.SSL_CTX_new(m) : nullptr;
    };
    switch (SSLType) {
        case LT_all:
            ctx_ = contextFrom(a.TLS_method);
            // Older libraries lack TLS_method; SSLv23_method is their version-flexible equivalent.
            if (ctx_ == nullptr) ctx_ = contextFrom(a.SSLv23_method);
            break;
        case LT_SSLv2: ctx_ = contextFrom(a.SSLv2_method); break;
        case LT_SSLv3: ctx_ = contextFrom(a.SSLv3_method); break;
        case LT_TLSv1: ctx_ = contextFrom(a.TLSv1_method); break;
        case LT_TLSv1_1: ctx_ = contextFrom(a.TLSv1_1_method); break;
        case LT_TLSv1_2: ctx_ = contextFrom(a.TLSv1_2_method); break;
        case LT_TLSv1_3: ctx_ = contextFrom(a.TLSv1_3_method); break;
        // No context is made for this type, so Prepare fails below.
        case LT_SSHv2: break;
    }
    if (ctx_ == nullptr) {
        CollectTlsError();
        return false;
    }
    if (!ApplyTlsFloor(a, ctx_)) {
        CollectTlsError();
        if (errorText_.empty()) errorText_ = "TLS 1.2 cannot be required by this OpenSSL";
        return false;
    }
    // Only a list set on purpose replaces the system's cipher policy.
    if (!Ciphers.empty() && a.SSL_CTX_set_cipher_list) a.SSL_CTX_set_cipher_list(ctx_, Ciphers.c_str());
    // Verify mode 1 makes the handshake itself fail on a bad chain when VerifyCert is set; 0 lets
    // it finish and leaves checks to the pin.
    if (a.SSL_CTX_set_verify) a.SSL_CTX_set_verify(ctx_, VerifyCert ? 1 : 0, nullptr);
    if (a.SSL_CTX_set_default_passwd_cb) a.SSL_CTX_set_default_passwd_cb(ctx_, &PasswordCallback);
    if (a.SSL_CTX_set_default_passwd_cb_userdata) a.SSL_CTX_set_default_passwd_cb_userdata(ctx_, this);
    // A read must hand control back after a record that carries no data
    // (a TLS 1.3 session ticket), so the socket's time-out keeps working.
    if (a.SSL_CTX_ctrl) a.SSL_CTX_ctrl(ctx_, kCtrlClearMode, kModeAutoRetry, nullptr);
    // System trust anchors are loaded only when certificates are checked.
    if (VerifyCert) {
        if (!a.SSL_CTX_set_default_verify_paths || a.SSL_CTX_set_default_verify_paths(ctx_) <= 0) {
            CollectTlsError();
            return false;
        }
    }
    if (!LoadCredentials()) {
        CollectTlsError();
        return false;
    }
    // The session is created last so it inherits every setting made on the context above.
    ssl_ = a.SSL_new ? a.SSL_new(ctx_) : nullptr;
    if (ssl_ == nullptr) {
        CollectTlsError();
        return false;
    }
    return true;
}

std::string TOpenSslTls::CertificateFingerprint() {
    // Returns "sha256:" followed by two lower-case hex digits per digest byte (64 digits for
    // SHA-256), or an empty string when an entry is missing, the peer sent no certificate or the
    // digest fails.
    const TOpenSslApi& a = *api_;
    if (!a.SSL_get_peer_certificate || !a.X509_digest || !a.EVP_sha256 || !a.X509_free) return {};
    void* cert = a.SSL_get_peer_certificate(ssl_);
    if (cert == nullptr) return {};
    unsigned char digest[64];
    unsigned int length = 0;
    const bool ok = a.X509_digest(cert, a.EVP_sha256(), digest, &length) == 1 && length <= sizeof digest;
    a.X509_free(cert);
    if (!ok) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "sha256:";
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

// The name the peer's certificate must carry: the configured server name,
// else the host the socket was asked to connect to.
bool TOpenSslTls::SetExpectedHost() {
    const TOpenSslApi& a = *api_;
    const std::string name = !SNIHost.empty() ? SNIHost : socket_.ConnectedHost();
    if (name.empty()) return true;
    in6_addr ip;
    const bool isIp = inet_pton(AF_INET, name.c_str(), &ip) == 1 || inet_pton(AF_INET6, name.c_str(), &ip) == 1;
    bool ok;
    // An IP literal is matched against the certificate's address entries, a name through the
    // host-name check.
    if (isIp) {
        ok = a.SSL_get0_param && a.X509_VERIFY_PARAM_set1_ip_asc &&
             a.X509_VERIFY_PARAM_set1_ip_asc(a.SSL_get0_param(ssl_), name.c_str()) == 1;
    } else {
        ok = a.SSL_set1_host && a.SSL_set1_host(ssl_, name.c_str()) == 1;
    }
    if (!ok) {
        // Verification asked for but impossible: refuse rather than trust.
        error_ = -1;
        errorText_ = "Host name verification is not available";
    }
    return ok;
}

bool TOpenSslTls::ClientHandshake() {
    ClearError();
    peerFingerprint_.clear();
    // Without a connected handle there is nothing to wrap; the error text is the socket's "not
    // connected" text.
    if (socket_.Socket() < 0) {
        error_ = -1;
        errorText_ = SocketErrorText(WSAENOTCONN);
        return false;
    }
    if (!Prepare()) return false;
    const TOpenSslApi& a = *api_;
    if (!a.SSL_set_fd || a.SSL_set_fd(ssl_, socket_.Socket()) <= 0) {
        CollectTlsError();
        return false;
    }
    // A relay that hosts several names picks its certificate by the name
    // asked for; without one it shows its default, which a check refuses.
    std::string serverName = SNIHost.empty() ? socket_.ConnectedHost() : SNIHost;
    // IP literals are not sent as a server name, which the TLS server-name extension does not
    // allow.
    if (IsIpAddress(serverName)) serverName.clear();
    if (!serverName.empty() && a.SSL_ctrl)
        a.SSL_ctrl(ssl_, kCtrlSetTlsextHostname, kNameTypeHostName, const_cast<char*>(serverName.c_str()));
    // The expected name is set before the handshake so the library checks it during the handshake.
    if (VerifyCert && !SetExpectedHost()) return false;
    if (!a.SSL_connect || !a.SSL_get_error) {
        CollectTlsError();
        return false;
    }

    SigPipeGuard guard;
    // With a time-out the handshake runs non-blocking and waits between steps; without one it
    // blocks in a single SSL_connect call.
    if (socket_.ConnectionTimeout > 0) {
        const bool previous = socket_.NonBlockMode();
        socket_.SetNonBlockMode(true);
        int code;
        bool expired = false;
        // The time-out bounds the handshake as a whole: a peer that feeds it
        // a byte now and then must not stretch it for ever.
        const uint32_t start = GetTickCount();
        for (;;) {
            code = a.SSL_get_error(ssl_, a.SSL_connect(ssl_));
            if (code != kErrorWantRead && code != kErrorWantWrite) break;
            // Time left is measured from the start: with ConnectionTimeout 5000 and 4200 ms
            // already spent, the next wait is at most 800 ms, and at 5000 spent the handshake
            // counts as expired.
            const int left = socket_.ConnectionTimeout - static_cast<int>(TicksSince(start));
            if (left > 0 && (code == kErrorWantRead ? socket_.WaitReadable(left) : socket_.WaitWritable(left)))
                continue;
            expired = true;
            break;
        }
        // The caller's blocking mode is restored before the result is judged, on success and
        // failure alike.
        socket_.SetNonBlockMode(previous);
        if (code != kErrorNone) {
            CollectTlsError();
            if (expired) {
                error_ = -1;
                errorText_ = SocketErrorText(WSAETIMEDOUT);
                timedOut_ = true;
            }
            return false;
        }
    } else if (a.SSL_connect(ssl_) <= 0) {
        CollectTlsError();
        return false;
    }

    // The fingerprint is kept even when no pin is set, and the pin is checked whether or not
    // VerifyCert is on.
    peerFingerprint_ = CertificateFingerprint();
    if (!PinnedCertificate.empty() && !SameFingerprint(PinnedCertificate, peerFingerprint_)) {
        error_ = -1;
        errorText_ = "the server's certificate " +
                     (peerFingerprint_.empty() ? std::string("(none)") : peerFingerprint_) + " is not the pinned " +
                     PinnedCertificate;
        return false;
    }
    if (VerifyCert) {
        // A missing SSL_get_verify_result counts as failure (-1), and its text falls back to the
        // generic message.
        const long result = a.SSL_get_verify_result ? a.SSL_get_verify_result(ssl_) : -1;
        if (result != 0) {
            error_ = static_cast<int>(result);
            errorText_ = a.X509_verify_cert_error_string && result > 0 ? a.X509_verify_cert_error_string(result)
                                                                       : "certificate verify failed";
            return false;
        }
        if (OnVerifyCert && !OnVerifyCert(*this)) {
            error_ = -1;
            errorText_ = "certificate rejected";
            return false;
        }
    }
    // Only a session that passed every check is marked enabled.
    enabled_ = true;
    return true;
}

int TOpenSslTls::WriteEncrypted(const char* data, int length) {
    ClearError();
    if (ssl_ == nullptr || api_->SSL_write == nullptr || api_->SSL_get_error == nullptr) return -1;
    SigPipeGuard guard;
    for (;;) {
        // After a want-read or want-write result the same buffer and length are passed again. Each
        // retry waits up to the full NonblockSendTimeout afresh.
        const int r = api_->SSL_write(ssl_, data, length);
        const int code = api_->SSL_get_error(ssl_, r);
        if (code == kErrorNone) return r;
        if (code == kErrorWantRead || code == kErrorWantWrite) {
            // The handle is non-blocking under TLS: wait, within the send
            // time-out, for the peer to take (or give) bytes, then retry
            // the same write as the library requires.
            const int wait = socket_.NonblockSendTimeout;
            if (code == kErrorWantRead ? socket_.WaitReadable(wait) : socket_.WaitWritable(wait)) continue;
            error_ = -1;
            errorText_ = SocketErrorText(WSAETIMEDOUT);
            timedOut_ = true;
            return -1;
        }
        // Zero means the peer closed the TLS session; other failures store the code and return the
        // library's non-positive result.
        if (code == kErrorZeroReturn) return 0;
        StoreIoError(code);
        return r;
    }
}

// Returns the bytes read, or 0 when nothing is available yet or the peer closed the session, or
// the library's negative result on error.
int TOpenSslTls::ReadDecrypted(char* data, int length) {
    ClearError();
    if (ssl_ == nullptr || api_->SSL_read == nullptr || api_->SSL_get_error == nullptr) return -1;
    SigPipeGuard guard;
    for (;;) {
        const int r = api_->SSL_read(ssl_, data, length);
        const int code = api_->SSL_get_error(ssl_, r);
        if (code == kErrorNone) return r;
        if (code == kErrorWantRead || code == kErrorWantWrite) {
            // Retry while there is something to work on; otherwise report
            // "nothing yet" and let the socket wait with its own time-out
            // instead of blocking here for ever.
            if (PendingDecrypted() > 0 || socket_.WaitReadable(0)) continue;
            return 0;
        }
        if (code == kErrorZeroReturn) return 0;
        StoreIoError(code);
        return r;
    }
}

int TOpenSslTls::PendingDecrypted() {
    // Counts bytes already decrypted and buffered in the session, which a socket wait cannot see;
    // 0 without a session.
    if (ssl_ == nullptr || api_ == nullptr || api_->SSL_pending == nullptr) return 0;
    return api_->SSL_pending(ssl_);
}

bool TOpenSslTls::Shutdown() {
    // A single close notification is sent and its result ignored; the objects are freed whatever
    // it returns.
    if (ssl_ != nullptr && api_->SSL_shutdown) {
        SigPipeGuard guard;
        api_->SSL_shutdown(ssl_);
    }
    return Release();
}

}  // namespace nota
