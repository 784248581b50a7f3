// Blocking TCP transport with a read-ahead buffer: reads of fewer than 2048
// bytes (headers, short rows) are served from one 16 KB receive, so a row
// costs a copy rather than a system call; larger reads go straight to the
// socket. Only receives have a time-out.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "db/wire/vio.h"

namespace nota {

struct TOpenSslApi;

class TMySqlVioTcp : public TMySqlVio {
public:
    TMySqlVioTcp(std::string host, int port);
    ~TMySqlVioTcp() override;
    TMySqlVioTcp(const TMySqlVioTcp&) = delete;
    TMySqlVioTcp& operator=(const TMySqlVioTcp&) = delete;

    [[nodiscard]] bool Connect() override;
    void Close() override;
    bool IsOpen() const override { return socket_ >= 0; }
    void SetTimeout(int seconds) override;
    [[nodiscard]] size_t Read(void* buffer, size_t size) override;
    [[nodiscard]] size_t Write(const void* buffer, size_t size) override;
    std::string Description() const override { return host_ + " via TCP/IP"; }
    [[nodiscard]] bool StartTls(const TLinkTlsOptions& options) override;
    // Seconds the connect call itself may take; 0 (the default) leaves it
    // to the system. A list of servers bounds it, so that a host that does
    // not answer at all cannot use up the time the next one needs.
    void SetConnectTimeout(int seconds) { connectTimeout_ = seconds; }
    bool IsTls() const override { return ssl_ != nullptr; }

    static constexpr size_t kReadAheadSize = 16384;
    static constexpr size_t kReadAheadThreshold = 2048;

private:
    void ApplyTimeout();
    // One receive; -1 on failure (with the error text stored).
    long ReceiveOnce(void* buffer, size_t size);
    // The same through TLS, and one send through it (vio_tcp_tls.cpp).
    long TlsReceiveOnce(void* buffer, size_t size);
    long TlsSendOnce(const void* buffer, size_t size);
    void TlsClose();
    std::string TlsErrorText(std::string_view what);

    std::string host_;
    int port_;
    int socket_ = -1;
    int timeout_ = 30;
    int connectTimeout_ = 0;
    int appliedTimeout_ = -1;
    std::unique_ptr<char[]> readAhead_;
    size_t aheadFill_ = 0;
    size_t aheadPos_ = 0;
    // TLS state once StartTls succeeded: the library's context and
    // connection objects (opaque, see tls/openssl_loader.h).
    const TOpenSslApi* tls_ = nullptr;
    void* ctx_ = nullptr;
    void* ssl_ = nullptr;
};

}  // namespace nota
