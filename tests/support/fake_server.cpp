/*
 * Runs the script of TFakeServer. The constructor binds a loopback listener on a kernel-chosen
 * port, and Start runs Run on its own thread. Run accepts one connection, then walks steps_ in
 * order through a Link, which reads and writes either the raw socket or its TLS session. A failing
 * step ends the script early. Received packets go to packets_ and the client's later bytes to
 * trailing_; the test reads both after Join. The destructor joins the thread before closing the
 * listener.
 */
#include "support/fake_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <stdexcept>

#include "support/fake_smtp_tls.h"

namespace nota::test {
namespace {

// Bounds the wait for the client's connect and each receive on the accepted socket.
constexpr int kWaitSeconds = 10;

// The accepted connection, plain or (after kAcceptTls) through TLS.
struct Link {
    int fd = -1;
    SSL* ssl = nullptr;

    ssize_t Receive(char* out, size_t n) {
        if (ssl == nullptr) return ::recv(fd, out, n, 0);
        return SSL_read(ssl, out, static_cast<int>(n));
    }
    bool SendAll(const std::string& bytes) {
        if (ssl == nullptr)
            return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
        // An empty string counts as sent without calling SSL_write.
        return bytes.empty() ||
               SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
    }
    // Loops because one receive may return fewer bytes than asked. A return of 0 (peer closed) or
    // an error (including the receive time-out) yields false.
    bool ReadFull(char* out, size_t n) {
        size_t done = 0;
        while (done < n) {
            const ssize_t got = Receive(out + done, n - done);
            if (got <= 0) return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }
    bool AcceptTls(bool old) {
        SSL_CTX* ctx = TestTlsSetup().serverContext;
        if (old) {
            // Built on first use and kept for the life of the process. Every old-TLS accept reuses
            // it.
            static SSL_CTX* oldContext = [] {
                SSL_CTX* c = SSL_CTX_new(TLS_server_method());
                SSL_CTX_set_security_level(c, 0);
                SSL_CTX_set_min_proto_version(c, TLS1_VERSION);
                SSL_CTX_set_max_proto_version(c, TLS1_1_VERSION);
                SSL_CTX_set_cipher_list(c, "DEFAULT@SECLEVEL=0");
                SSL_CTX_use_certificate_file(c, TestTlsSetup().certificateFile.c_str(), SSL_FILETYPE_PEM);
                return c;
            }();
            ctx = oldContext;
            // The key is the test certificate's: taken from its context.
            SSL_CTX_use_PrivateKey(ctx, SSL_CTX_get0_privatekey(TestTlsSetup().serverContext));
        }
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        return SSL_accept(ssl) == 1;
    }
    ~Link() {
        if (ssl != nullptr) SSL_free(ssl);
    }
};

}  // namespace

TFakeServer::TFakeServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 4) != 0)
        throw std::runtime_error("fake server: cannot listen");
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

TFakeServer::~TFakeServer() {
    Join();
    if (listener_ >= 0) ::close(listener_);
}

void TFakeServer::Start() {
    thread_ = std::thread([this] { Run(); });
}

void TFakeServer::Join() {
    if (thread_.joinable()) thread_.join();
}

void TFakeServer::Run() {
    pollfd p{listener_, POLLIN, 0};
    // If no client connects within kWaitSeconds, Run returns without running any step.
    if (::poll(&p, 1, kWaitSeconds * 1000) != 1) return;
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    timeval tv{kWaitSeconds, 0};
    // Every later receive fails after kWaitSeconds, so a silent client cannot hang the thread.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    bool open = true;
    Link link;
    link.fd = fd;
    for (const Step& s : steps_) {
        if (!open) break;
        switch (s.kind) {
            case Step::kSend:
                if (!link.SendAll(s.bytes)) open = false;
                break;
            case Step::kAcceptTls:
                if (!link.AcceptTls(s.bytes == "old")) open = false;
                break;
            case Step::kReceive: {
                char header[4];
                if (!link.ReadFull(header, 4)) {
                    open = false;
                    break;
                }
                // The body length is the header's first three bytes, least significant first.
                // Header bytes 05 00 00 xx give n = 5, so the stored packet is 9 bytes, header
                // included.
                const size_t n = static_cast<unsigned char>(header[0]) | (static_cast<unsigned char>(header[1]) << 8) |
                                 (static_cast<unsigned char>(header[2]) << 16);
                std::string packet(header, 4);
                packet.resize(4 + n);
                if (!link.ReadFull(packet.data() + 4, n)) open = false;
                packets_.push_back(packet);
                break;
            }
            case Step::kClose: open = false; break;
        }
    }
    // Only when the script ran to its end without a close. Reading stops when the client closes or
    // a receive times out.
    if (open) {
        char buf[4096];
        ssize_t got;
        while ((got = link.Receive(buf, sizeof buf)) > 0) trailing_.append(buf, static_cast<size_t>(got));
    }
    // Sends the TLS close notify before the TCP shutdown.
    if (link.ssl != nullptr) SSL_shutdown(link.ssl);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace nota::test
