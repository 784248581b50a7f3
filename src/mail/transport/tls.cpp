/*
 * Gives the TLS base class its no-TLS behaviour: each operation records error -1 with a fixed text
 * and fails, while PendingDecrypted reports nothing buffered and Shutdown and Release only mark
 * TLS as off. The process-wide factory sits in an atomic, so a socket created on any thread reads
 * a whole pointer.
 */
#include "mail/transport/tls.h"

#include <atomic>

#include "mail/transport/openssl_tls.h"

namespace nota {

// Sets the error but leaves enabled_ as it was.
bool TCustomTls::NotCompiled() {
    error_ = -1;
    errorText_ = "SSL/TLS support is not compiled!";
    return false;
}

bool TCustomTls::Prepare() { return NotCompiled(); }
bool TCustomTls::ClientHandshake() { return NotCompiled(); }

int TCustomTls::WriteEncrypted(const char*, int) {
    NotCompiled();
    return -1;
}

int TCustomTls::ReadDecrypted(char*, int) {
    NotCompiled();
    return -1;
}

int TCustomTls::PendingDecrypted() { return 0; }

bool TCustomTls::Shutdown() { return Release(); }

bool TCustomTls::Release() {
    enabled_ = false;
    return false;
}

std::string TCustomTls::LibVersion() { return ""; }

std::unique_ptr<TCustomTls> MakeCustomTls(TTcpSocket& socket) { return std::make_unique<TCustomTls>(socket); }

namespace {
std::atomic<TTlsClass> g_tlsClass{&MakeOpenSslTls};
}

TTlsClass TlsClass() { return g_tlsClass.load(); }
// Null selects the base class, so TlsClass never hands back a null factory.
void SetTlsClass(TTlsClass factory) { g_tlsClass.store(factory ? factory : &MakeCustomTls); }

}  // namespace nota
