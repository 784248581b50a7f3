// TLS through OpenSSL (loaded on first use). One object per socket; every
// handshake builds a fresh context and connection object.
#pragma once

#include <memory>

#include "tls/openssl_loader.h"
#include "mail/transport/tls.h"

namespace nota {

class TOpenSslTls : public TCustomTls {
public:
    explicit TOpenSslTls(TTcpSocket& socket);
    ~TOpenSslTls() override;

    bool Prepare() override;
    bool ClientHandshake() override;
    int WriteEncrypted(const char* data, int length) override;
    int ReadDecrypted(char* data, int length) override;
    int PendingDecrypted() override;
    bool Shutdown() override;
    bool Release() override;
    std::string LibVersion() override;

    // Takes the first error off the library's queue (number and text) and
    // empties the queue.
    void CollectTlsError();

private:
    bool LoadCredentials();
    bool LoadPfx(const std::string& data);
    bool SetExpectedHost();
    // "sha256:<hex>" of the peer's certificate, empty when there is none.
    std::string CertificateFingerprint();
    void StoreIoError(int code);

    const TOpenSslApi* api_ = nullptr;
    void* ctx_ = nullptr;
    void* ssl_ = nullptr;
};

std::unique_ptr<TCustomTls> MakeOpenSslTls(TTcpSocket& socket);

}  // namespace nota
