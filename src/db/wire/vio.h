// Transport under the packet framing. A transport never raises: it returns
// the number of bytes it moved and leaves the text of its last socket error
// behind; the framing turns a shortfall into the protocol error.
#pragma once

#include <cstddef>
#include <string>

namespace nota {

// How a link is switched to TLS: always TLS 1.2 or later; the certificate
// checked against `CaFile` (the system's store when empty) when
// `VerifyChain`, and its name against `HostName` too when `VerifyHost`.
struct TLinkTlsOptions {
    bool VerifyChain = false;
    bool VerifyHost = false;
    std::string CaFile;
    std::string HostName;
};

class TMySqlVio {
public:
    virtual ~TMySqlVio() = default;

    // Opens the link. False on failure, with LastError() telling why (empty
    // when there is nothing to add, as for a host name that does not resolve).
    [[nodiscard]] virtual bool Connect() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Receive time-out in seconds for the following reads; 0 means none.
    virtual void SetTimeout(int seconds) = 0;
    // Fill `buffer` with `size` bytes; fewer are returned when the link
    // closed or failed.
    [[nodiscard]] virtual size_t Read(void* buffer, size_t size) = 0;
    // Send `size` bytes; fewer are returned when the link failed.
    [[nodiscard]] virtual size_t Write(const void* buffer, size_t size) = 0;
    // "host via TCP/IP" and the like.
    virtual std::string Description() const = 0;
    // Switches the open link to TLS (client side). False, with LastError()
    // telling why, when the transport cannot or the handshake fails.
    [[nodiscard]] virtual bool StartTls(const TLinkTlsOptions&) {
        lastError_ = "TLS is not available on this transport";
        return false;
    }
    virtual bool IsTls() const { return false; }

    const std::string& LastError() const { return lastError_; }

protected:
    std::string lastError_;
};

}  // namespace nota
