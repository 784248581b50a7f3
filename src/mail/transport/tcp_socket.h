// The TCP socket the SMTP client uses: the blocking socket plus proxy
// settings (kept switched off here) and one TLS object that can take over
// the connection at any moment (implicit TLS or STARTTLS).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "mail/transport/blocking_socket.h"
#include "mail/transport/tls.h"

namespace nota {

enum TSocksType { ST_Socks5, ST_Socks4 };

// SOCKS settings. This system never sets SocksIP; a socket that is given
// one refuses to connect rather than silently going around the proxy.
class TProxySocket : public TBlockingSocket {
public:
    std::string SocksIP;
    std::string SocksPort = "1080";
    std::string SocksUsername;
    std::string SocksPassword;
    int SocksTimeout = 60000;
    bool SocksResolver = true;
    TSocksType SocksType = ST_Socks5;

protected:
    int ProxyError() const override;
};

class TTcpSocket : public TProxySocket {
public:
    TTcpSocket();
    ~TTcpSocket() override;

    // HTTP-tunnel settings; like SOCKS, not spoken by this socket.
    std::string HTTPTunnelIP;
    std::string HTTPTunnelPort;
    std::string HTTPTunnelUser;
    std::string HTTPTunnelPass;
    int HTTPTunnelTimeout = 30000;
    std::function<void(TTcpSocket& sender)> OnAfterConnect;

    TCustomTls& SSL() { return *tls_; }
    const TCustomTls& SSL() const { return *tls_; }

    // Runs the TLS client handshake on the connected handle; a failure
    // raises 10091 with the TLS library's text.
    void StartClientTls();
    int PendingBytes() override;

protected:
    int SendBuffer(const char* data, int length) override;
    int RecvBuffer(char* data, int length) override;
    void ShutdownTls() override;
    void AfterConnect() override;
    std::string ErrorDescription(int code) override;
    int ProxyError() const override;

private:
    std::unique_ptr<TCustomTls> tls_;
};

}  // namespace nota
