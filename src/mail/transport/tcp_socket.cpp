#include "mail/transport/tcp_socket.h"

#include <algorithm>

namespace nota {

int TProxySocket::ProxyError() const { return SocksIP.empty() ? 0 : 10045; }

TTcpSocket::TTcpSocket() : tls_(TlsClass()(*this)) {}

TTcpSocket::~TTcpSocket() {
    // Close here, while the TLS object and the overrides still exist.
    Close();
}

int TTcpSocket::ProxyError() const {
    if (!HTTPTunnelIP.empty()) return 10045;  // "Operation not supported on Socket"
    return TProxySocket::ProxyError();
}

void TTcpSocket::StartClientTls() {
    ResetLastError();
    // Whatever arrived in clear text before the handshake (a server or a
    // man in the middle sending ahead after "220" to STARTTLS) must never
    // be read as if it had come through TLS.
    DropReceiveBuffer();
    if (!tls_->ClientHandshake()) {
        SetError(WSASYSNOTREADY);  // with "Connection timed out" when that was it
    } else {
        // From now on OpenSSL reads and writes the handle itself. Blocking,
        // a record that arrives only in part, or a peer that stops reading,
        // would hold it inside the library beyond any time-out of ours;
        // non-blocking, it hands back and we wait with our own bounds.
        SetNonBlockMode(true);
    }
    ErrorBookkeeping();
}

int TTcpSocket::PendingBytes() {
    if (tls_->SSLEnabled()) {
        const int decrypted = tls_->PendingDecrypted();
        if (decrypted > 0) return std::min(decrypted, 65536);
    }
    return TProxySocket::PendingBytes();
}

int TTcpSocket::SendBuffer(const char* data, int length) {
    if (!tls_->SSLEnabled()) return PlainSend(data, length);
    const int sent = tls_->WriteEncrypted(data, length);
    if (tls_->LastError() != 0) {
        SetError(tls_->TimedOut() ? WSAETIMEDOUT : WSASYSNOTREADY);
        return -1;
    }
    return sent;
}

int TTcpSocket::RecvBuffer(char* data, int length) {
    if (!tls_->SSLEnabled()) return PlainRecv(data, length);
    const int got = tls_->ReadDecrypted(data, length);
    if (tls_->LastError() != 0) {
        SetError(WSASYSNOTREADY);
        return -1;
    }
    return std::max(got, 0);  // 0: no data yet, or the peer closed TLS
}

void TTcpSocket::ShutdownTls() {
    if (tls_->SSLEnabled()) tls_->Shutdown();
}

void TTcpSocket::AfterConnect() {
    if (OnAfterConnect) OnAfterConnect(*this);
}

std::string TTcpSocket::ErrorDescription(int code) {
    if (code == WSASYSNOTREADY && tls_->LastError() != 0 && !tls_->LastErrorDesc().empty())
        return tls_->LastErrorDesc();
    return TProxySocket::ErrorDescription(code);
}

}  // namespace nota
