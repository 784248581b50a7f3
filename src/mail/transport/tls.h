// The TLS object a TCP socket owns. This base class is what a build without a
// TLS implementation has: every request fails with "SSL/TLS support is not
// compiled!". The class actually used is chosen once for the process.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace nota {

class TTcpSocket;

enum TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

class TCustomTls {
public:
    explicit TCustomTls(TTcpSocket& socket) : socket_(socket) {}
    virtual ~TCustomTls() = default;
    TCustomTls(const TCustomTls&) = delete;
    TCustomTls& operator=(const TCustomTls&) = delete;

    // --- settings (the mail path leaves them all as they start) ---
    TSSLType SSLType = LT_all;
    std::string KeyPassword;
    std::string Username;
    std::string Password;
    std::string Ciphers;
    std::string CertificateFile;  // PEM, may hold the chain
    std::string PrivateKeyFile;   // PEM
    std::string Certificate;      // DER bytes
    std::string PrivateKey;       // DER bytes
    std::string PFX;              // PKCS#12 bytes
    std::string PFXfile;
    std::string TrustCertificateFile;
    std::string TrustCertificate;
    std::string CertCA;
    std::string CertCAFile;
    // Verify the peer against the system's trust store (plus CertCAFile and
    // TrustCertificateFile) and its name against SNIHost, or else the host
    // the socket connected to.
    bool VerifyCert = false;
    std::string SSHChannelType;
    std::string SSHChannelArg1;
    std::string SSHChannelArg2;
    int CertComplianceLevel = -1;
    std::function<bool(TCustomTls& sender)> OnVerifyCert;
    // The server name sent in the handshake. Empty: the host the socket
    // connected to, when that is a name (an IP address is never sent).
    std::string SNIHost;
    // "sha256:<64 hex digits>": the peer's certificate must have exactly
    // this fingerprint (colons and case do not matter). For a relay whose
    // certificate no authority on the machine can check.
    std::string PinnedCertificate;

    // --- state ---
    bool SSLEnabled() const { return enabled_; }
    int LastError() const { return error_; }
    const std::string& LastErrorDesc() const { return errorText_; }
    // The last operation failed because the peer did not answer in time.
    bool TimedOut() const { return timedOut_; }
    // "sha256:<hex>" of the certificate the peer showed in the last
    // handshake (empty before one), so it can be copied into a pin.
    const std::string& PeerFingerprint() const { return peerFingerprint_; }

    // --- operations (see the implementation for the contract of each) ---
    [[nodiscard]] virtual bool Prepare();
    [[nodiscard]] virtual bool ClientHandshake();
    virtual int WriteEncrypted(const char* data, int length);
    virtual int ReadDecrypted(char* data, int length);
    virtual int PendingDecrypted();
    virtual bool Shutdown();
    virtual bool Release();
    virtual std::string LibVersion();

protected:
    bool NotCompiled();
    void ClearError() {
        error_ = 0;
        errorText_.clear();
        timedOut_ = false;
    }

    TTcpSocket& socket_;
    bool enabled_ = false;
    int error_ = 0;
    std::string errorText_;
    bool timedOut_ = false;
    std::string peerFingerprint_;
};

// The process-wide choice of TLS class. Sockets created after a change get
// the new class; the default is the OpenSSL one. Process-wide like the TLS
// library it stands for; tests swap it to reach a socket without TLS.
using TTlsClass = std::unique_ptr<TCustomTls> (*)(TTcpSocket& socket);
TTlsClass TlsClass();
void SetTlsClass(TTlsClass factory);
std::unique_ptr<TCustomTls> MakeCustomTls(TTcpSocket& socket);

}  // namespace nota
