/*
 * Implements FakePeer, FakeServer and RefusingPort. FakeServer's thread polls the listener in 50
 * ms slices so that it notices the destructor's stop_ flag. It accepts connections one at a time,
 * handing each to the handler as a FakePeer that shares the same flag; the next connection is
 * taken only after the handler returns. FakePeer keeps a read buffer: Fill extends it by one read,
 * and ReadUntil consumes it up to a terminator. Each received chunk also goes to onReceive, which
 * FakeServer uses to append to received_ under its mutex.
 */
#include "support/fake_smtp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "support/fake_smtp_tls.h"

namespace nota::test {
namespace {

using Clock = std::chrono::steady_clock;

// Zero or negative once the deadline has passed. Fill treats that as a time-out.
int MsLeft(Clock::time_point deadline) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

}  // namespace

FakePeer::FakePeer(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}

FakePeer::~FakePeer() { Close(); }

// Resets both handles after freeing them, so a second Close (or the destructor after one) does
// nothing.
void FakePeer::Close() {
    if (ssl_ != nullptr) {
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool FakePeer::Send(const std::string& bytes) {
    if (fd_ < 0) return false;
    // Any positive SSL_write result counts as success.
    if (ssl_ != nullptr) return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool FakePeer::Fill(int timeoutMs) {
    if (fd_ < 0) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (stop_.load()) return false;
        // Polls only when OpenSSL holds no decrypted bytes. SSL_pending above 0 means SSL_read can
        // return at once even though the socket is not readable.
        if (ssl_ == nullptr || SSL_pending(ssl_) == 0) {
            const int left = MsLeft(deadline);
            if (left <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            // Slices of at most 50 ms let a stop request end the wait promptly instead of after
            // the whole time-out.
            const int r = ::poll(&p, 1, std::min(left, 50));
            if (r == 0) continue;
            if (r < 0) {
                if (errno == EINTR) continue;
                return false;
            }
        }
        char chunk[16384];
        int n;
        if (ssl_ != nullptr) {
            n = SSL_read(ssl_, chunk, sizeof chunk);
            if (n <= 0) {
                const int code = SSL_get_error(ssl_, n);
                // Part of a TLS record has arrived: poll and read again.
                if (code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) continue;
                // Only a syscall failure keeps errno. Every other TLS failure, an orderly close
                // included, records 0.
                lastErrno_ = code == SSL_ERROR_SYSCALL ? errno : 0;
                closed_ = true;
                return false;
            }
        } else {
            n = static_cast<int>(::recv(fd_, chunk, sizeof chunk, 0));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // recv returning 0 is an orderly close and records 0. A negative result keeps
                // errno, e.g. ECONNRESET for a reset.
                lastErrno_ = n < 0 ? errno : 0;
                closed_ = true;
                return false;
            }
        }
        const std::string got(chunk, static_cast<size_t>(n));
        buffer_ += got;
        if (onReceive) onReceive(got);
        // Returns after one successful read; ReadUntil and WaitForClose loop over it.
        return true;
    }
}

bool FakePeer::ReadUntil(const std::string& terminator, std::string& data, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t p = buffer_.find(terminator);
        if (p != std::string::npos) {
            data = buffer_.substr(0, p);
            // The terminator is dropped and the bytes after it stay buffered. For example, buffer
            // "EHLO a\r\nMAIL" with "\r\n" gives data "EHLO a" and leaves "MAIL".
            buffer_.erase(0, p + terminator.size());
            return true;
        }
        // All the Fill calls share one deadline, so the time-out bounds the whole read, not each
        // chunk.
        if (!Fill(MsLeft(deadline))) return false;
    }
}

bool FakePeer::ReadLine(std::string& line, int timeoutMs) { return ReadUntil("\r\n", line, timeoutMs); }

bool FakePeer::StartTls() {
    ssl_ = SSL_new(TestTlsSetup().serverContext);
    if (ssl_ == nullptr || SSL_set_fd(ssl_, fd_) != 1) return false;
    // Plain-text bytes buffered so far are discarded, so later reads see only decrypted data.
    buffer_.clear();
    if (SSL_accept(ssl_) != 1) {
        SSL_free(ssl_);
        ssl_ = nullptr;
        return false;
    }
    return true;
}

std::string FakePeer::ServerName() const {
    if (ssl_ == nullptr) return "";
    const char* name = SSL_get_servername(ssl_, TLSEXT_NAMETYPE_host_name);
    return name ? name : "";
}

bool FakePeer::WaitForClose(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Keeps reading (and buffering) until Fill fails. closed_ then separates a client close or
    // reset from a time-out or stop.
    while (Fill(MsLeft(deadline))) {}
    return closed_;
}

// -1 when the client did not go away in time.
int FakePeer::ReadOutcome(int timeoutMs) { return WaitForClose(timeoutMs) ? lastErrno_ : -1; }

FakeServer::FakeServer(Handler handler, bool implicitTls, bool accept, int backlog)
    : handler_(std::move(handler)),
      implicitTls_(implicitTls) {
    // The shared TLS setup is done here rather than during the first handshake.
    if (implicitTls_) TestTlsSetup();
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, backlog) != 0)
        throw std::runtime_error("fake server listen");
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // With accept false no thread runs, so connections wait in the queue and are never taken.
    if (accept) thread_ = std::thread([this] { Run(); });
}

FakeServer::~FakeServer() {
    // stop_ ends the accept loop and, through Fill and Stopping, a handler's waits. Joining before
    // the close keeps the listener open as long as the thread uses it.
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

std::string FakeServer::Received() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return received_;
}

void FakeServer::Run() {
    // A write to a client that has gone must not end the test program; the
    // signal is thread-directed, so blocking it here leaves the client's
    // own handling untouched.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!stop_.load()) {
        pollfd p{listener_, POLLIN, 0};
        // Zero (time-out) or an error both loop back to check stop_.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++connections_;
        // Bounds every blocking TLS read of the server. Generous: a client
        // built with the sanitizers on a loaded machine can take several
        // seconds between its connect and its first handshake bytes.
        timeval limit{20, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The peer is destroyed at the end of each iteration, closing the connection before the
        // next accept.
        FakePeer peer(fd, stop_);
        peer.onReceive = [this](const std::string& bytes) {
            std::lock_guard<std::mutex> guard(mutex_);
            received_ += bytes;
        };
        // When the implicit TLS handshake fails, the handler is skipped and the peer's destructor
        // closes the socket.
        if (implicitTls_ && !peer.StartTls()) continue;
        handler_(peer);
    }
}

RefusingPort::RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("refusing port");
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    // Port 0 in the bind gets a kernel-chosen port, which getsockname reads back. With no listen,
    // connects are refused.
    port_ = std::to_string(ntohs(addr.sin_port));
}

RefusingPort::~RefusingPort() { ::close(fd_); }

}  // namespace nota::test
