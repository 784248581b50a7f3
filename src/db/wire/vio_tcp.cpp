/*
 * Implements the blocking TCP transport. Connect resolves an IPv4 address, connects (bounded in
 * time when asked), sets no-delay and keep-alive and applies the receive time-out. Read serves
 * small requests from a read-ahead buffer filled by one receive and larger ones straight from the
 * socket, and Write loops until every byte is sent or three attempts fail. StartTls loads OpenSSL
 * through a function table and builds a connection over the same socket, after which ReceiveOnce
 * and Write go through TlsReceiveOnce and TlsSendOnce. Failures leave socket-error style text in
 * lastError_; Close tears down TLS first, then the socket, and empties the read-ahead buffer.
 */
#include "db/wire/vio_tcp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "core/socket_error_numbers.h"
#include "db/wire/protocol.h"
#include "tls/openssl_loader.h"
#include "tls/sigpipe_guard.h"
#include "tls/tls_floor.h"

namespace nota {
namespace {

// OpenSSL's numbers, which are macros in its headers.
constexpr int kSslErrorWantRead = 2;
constexpr int kSslErrorWantWrite = 3;
constexpr int kSslErrorSyscall = 5;
constexpr int kSslErrorZeroReturn = 6;
constexpr int kSslVerifyPeer = 1;
constexpr int kCtrlSetTlsextHostname = 55;
constexpr long kNameTypeHostName = 0;

// An in6_addr is large enough for either family's binary form, so one buffer serves both tests.
bool IsIpAddress(const std::string& host) {
    in6_addr ip;
    return inet_pton(AF_INET, host.c_str(), &ip) == 1 || inet_pton(AF_INET6, host.c_str(), &ip) == 1;
}

// connect() that gives up after `seconds`: non-blocking, then a wait for the
// socket to become writable and its SO_ERROR. 0 or -1 with errno, as connect.
int ConnectWithin(int fd, const sockaddr_in& addr, int seconds) {
    // The original flags are kept so the socket is blocking again afterwards, which the receive
    // time-out relies on.
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    // An interrupted connect carries on in the background, so it is waited for like one in
    // progress.
    if (rc != 0 && (errno == EINPROGRESS || errno == EINTR)) {
        pollfd p{fd, POLLOUT, 0};
        int ready;
        do {
            // Seconds become milliseconds (5 gives 5000); an interrupted poll starts the whole
            // wait again.
            ready = ::poll(&p, 1, seconds * 1000);
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            errno = ETIMEDOUT;
        } else if (ready > 0) {
            int err = 0;
            socklen_t len = sizeof err;
            // SO_ERROR holds the outcome of the background connect, 0 on success.
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            errno = err;
            rc = err == 0 ? 0 : -1;
        }
    }
    // fcntl may change errno, and the caller builds its error text from it.
    const int saved = errno;
    fcntl(fd, F_SETFL, flags);
    errno = saved;
    return rc;
}

void Pause10ms() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

// The socket error numbers reported are the 10xxx numbers the support staff
// know from the stores' other machines (10061 for a refused connection).
int VioErrorNumber(int err) {
    // A receive time-out ends the wait with EAGAIN; for the database link
    // that is a time-out, not a "would block".
    if (err == EAGAIN || err == EWOULDBLOCK) return 10060;
    // A code missing from the table arrives here as whatever SocketErrorFromErrno returns.
    return SocketErrorFromErrno(err);
}

// "Socket error on connect. WSAGetLastError return 10061($274D)".
std::string VioErrorText(std::string_view what, int err) {
    // A receive time-out, for example, gives "Socket error on read. WSAGetLastError return
    // 10060($274C)".
    const int n = VioErrorNumber(err);
    char buf[128];
    std::snprintf(buf, sizeof buf, "Socket error on %.*s. WSAGetLastError return %d($%X)",
                  static_cast<int>(what.size()), what.data(), n, static_cast<unsigned>(n));
    return buf;
}

}  // namespace

// An empty host becomes "localhost" and port 0 the default port; the read-ahead buffer is
// allocated once and lives as long as the object.
TMySqlVioTcp::TMySqlVioTcp(std::string host, int port)
    : host_(host.empty() ? "localhost" : std::move(host)),
      port_(port == 0 ? kDefaultPort : port),
      readAhead_(new char[kReadAheadSize]) {}

TMySqlVioTcp::~TMySqlVioTcp() { Close(); }

bool TMySqlVioTcp::Connect() {
    // Starting from Close means a reconnect carries over no socket, TLS state or buffered bytes.
    Close();
    lastError_.clear();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    // A dotted IPv4 literal skips the lookup; otherwise only IPv4 results are asked for and the
    // first one is used.
    if (inet_pton(AF_INET, host_.c_str(), &addr.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        // A name that does not resolve gives no socket error text.
        if (getaddrinfo(host_.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
        addr.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket_ < 0) {
        lastError_ = VioErrorText("connect", errno);
        return false;
    }
    int rc;
    // With no connect time-out, a plain blocking connect is retried while it is interrupted.
    if (connectTimeout_ > 0) {
        rc = ConnectWithin(socket_, addr, connectTimeout_);
    } else {
        do {
            rc = ::connect(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        } while (rc != 0 && errno == EINTR);
    }
    if (rc != 0) {
        lastError_ = VioErrorText("connect", errno);
        Close();
        return false;
    }
    const int one = 1;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(socket_, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    // Resetting the applied value forces SO_RCVTIMEO onto the new socket, since the old value
    // belonged to the closed one.
    appliedTimeout_ = -1;
    ApplyTimeout();
    return true;
}

void TMySqlVioTcp::Close() {
    TlsClose();
    if (socket_ >= 0) {
        ::shutdown(socket_, SHUT_RDWR);
        ::close(socket_);
        socket_ = -1;
    }
    aheadFill_ = aheadPos_ = 0;
}

void TMySqlVioTcp::SetTimeout(int seconds) {
    // A negative value is stored as 0, no time-out; with no socket open it waits in timeout_ until
    // Connect applies it.
    timeout_ = seconds < 0 ? 0 : seconds;
    ApplyTimeout();
}

void TMySqlVioTcp::ApplyTimeout() {
    // Commands set the time-out every time; the socket is touched only when it changes.
    if (socket_ < 0 || appliedTimeout_ == timeout_) return;
    timeval tv{};
    tv.tv_sec = timeout_;
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    appliedTimeout_ = timeout_;
}

// Returns 0 when the peer has closed, -1 on failure.
long TMySqlVioTcp::ReceiveOnce(void* buffer, size_t size) {
    if (socket_ < 0) {
        lastError_ = VioErrorText("read", EBADF);
        return -1;
    }
    if (ssl_ != nullptr) return TlsReceiveOnce(buffer, size);
    ssize_t n;
    do {
        n = ::recv(socket_, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) lastError_ = VioErrorText("read", errno);
    return static_cast<long>(n);
}

size_t TMySqlVioTcp::Read(void* buffer, size_t size) {
    auto* out = static_cast<char*>(buffer);
    // Buffered bytes go first: with 10 buffered and a request of 4, four are copied and the call
    // returns without a receive.
    size_t done = std::min(size, aheadFill_ - aheadPos_);
    std::memcpy(out, readAhead_.get() + aheadPos_, done);
    aheadPos_ += done;
    if (done == size) return done;
    // Control reaches this point only after the buffer has been fully drained, so refilling it
    // discards nothing.
    if (size < kReadAheadThreshold) {
        // Trace: a 4-byte header read finds the buffer empty; the receive returns 300 bytes, 4 are
        // copied out, and the next 296-byte read is served by memcpy alone.
        const long n = ReceiveOnce(readAhead_.get(), kReadAheadSize);
        if (n > 0) {
            aheadFill_ = static_cast<size_t>(n);
            const size_t take = std::min(size - done, aheadFill_);
            std::memcpy(out + done, readAhead_.get(), take);
            aheadPos_ = take;
            done += take;
        } else {
            aheadFill_ = aheadPos_ = 0;
        }
        // On close or failure the caller gets only the bytes copied so far, and the framing
        // reports the shortfall.
        if (n <= 0) {
            Pause10ms();
            return done;
        }
    }
    // When the refill held fewer bytes than asked, take used it all, so the rest is received
    // straight into the caller's memory.
    while (done < size) {
        const long n = ReceiveOnce(out + done, size - done);
        if (n <= 0) {
            Pause10ms();
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

// MSG_NOSIGNAL means a closed peer yields an error instead of SIGPIPE. Interrupted sends are
// retried without counting; any other zero or negative result counts, and the third one ends the
// loop with a partial count.
size_t TMySqlVioTcp::Write(const void* buffer, size_t size) {
    const auto* in = static_cast<const char*>(buffer);
    size_t done = 0;
    int failures = 0;
    while (done < size) {
        if (socket_ < 0) {
            lastError_ = VioErrorText("write", EBADF);
            break;
        }
        const ssize_t n = ssl_ != nullptr ? TlsSendOnce(in + done, size - done)
                                          : ::send(socket_, in + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && ssl_ == nullptr && errno == EINTR) continue;
        // On the TLS path TlsSendOnce has already stored its own text.
        if (n < 0 && ssl_ == nullptr) lastError_ = VioErrorText("write", errno);
        if (++failures >= 3) break;
        Pause10ms();
    }
    return done;
}

// --- TLS: the same link, read and written through OpenSSL ---

bool TMySqlVioTcp::StartTls(const TLinkTlsOptions& options) {
    lastError_.clear();
    // TLS can start only on an open link that is not yet under TLS.
    if (socket_ < 0 || ssl_ != nullptr) {
        lastError_ = VioErrorText("connect", ENOTCONN);
        return false;
    }
    // The server speaks only after the handshake: bytes already waiting were
    // sent in clear by someone, and would be taken as coming through TLS.
    if (aheadPos_ != aheadFill_) {
        lastError_ = "TLS: unexpected data before the handshake";
        return false;
    }
    const TOpenSslApi* a = LoadTlsLibrary();
    // The functions checked here are called without further checks later on; optional ones are
    // tested where they are used.
    if (a == nullptr || !a->SSL_CTX_new || !a->TLS_method || !a->SSL_new || !a->SSL_set_fd || !a->SSL_connect ||
        !a->SSL_read || !a->SSL_write || !a->SSL_get_error || !a->SSL_free || !a->SSL_CTX_free) {
        lastError_ = "Error loading OpenSSL lib";
        return false;
    }
    // tls_ is set before any later failure so that TlsClose can free the context through it.
    tls_ = a;
    ctx_ = a->SSL_CTX_new(a->TLS_method());
    bool ok = ctx_ != nullptr && ApplyTlsFloor(*a, ctx_);
    if (ok && options.VerifyChain) {
        if (a->SSL_CTX_set_verify) a->SSL_CTX_set_verify(ctx_, kSslVerifyPeer, nullptr);
        // An empty CaFile means the library's default verify paths are loaded instead of a file.
        ok = options.CaFile.empty()
                 ? a->SSL_CTX_set_default_verify_paths && a->SSL_CTX_set_default_verify_paths(ctx_) == 1
                 : a->SSL_CTX_load_verify_locations &&
                       a->SSL_CTX_load_verify_locations(ctx_, options.CaFile.c_str(), nullptr) == 1;
        if (!ok) {
            lastError_ = TlsErrorText("CA file '" + options.CaFile + "'");
            TlsClose();
            return false;
        }
    }
    if (ok) ssl_ = a->SSL_new(ctx_);
    // Binding the connected socket makes the handshake run over the same TCP link.
    ok = ok && ssl_ != nullptr && a->SSL_set_fd(ssl_, socket_) == 1;
    const std::string& host = options.HostName;
    const bool ip = IsIpAddress(host);
    // The server name goes out as SNI whenever it is a name, so a server
    // with several names shows the right certificate.
    if (ok && !host.empty() && !ip && a->SSL_ctrl)
        a->SSL_ctrl(ssl_, kCtrlSetTlsextHostname, kNameTypeHostName, const_cast<char*>(host.c_str()));
    // An IP address is matched with set1_ip_asc and a name with SSL_set1_host; if the needed
    // function is missing, ok turns false.
    if (ok && options.VerifyHost) {
        // Verification asked for but impossible: refuse rather than trust.
        ok = ip ? a->SSL_get0_param && a->X509_VERIFY_PARAM_set1_ip_asc &&
                      a->X509_VERIFY_PARAM_set1_ip_asc(a->SSL_get0_param(ssl_), host.c_str()) == 1
                : a->SSL_set1_host && a->SSL_set1_host(ssl_, host.c_str()) == 1;
    }
    if (!ok) {
        lastError_ = TlsErrorText("setup");
        TlsClose();
        return false;
    }
    // Each OpenSSL call that can write to the socket runs with a SigPipeGuard in scope.
    SigPipeGuard guard;
    if (a->SSL_connect(ssl_) != 1) {
        // A nonzero verify result marks a failed certificate check, reported in the library's
        // words in place of the generic handshake text.
        const long verify = a->SSL_get_verify_result ? a->SSL_get_verify_result(ssl_) : 0;
        if (options.VerifyChain && verify != 0 && a->X509_verify_cert_error_string)
            lastError_ = std::string("TLS: certificate verify failed: ") + a->X509_verify_cert_error_string(verify);
        else
            lastError_ = TlsErrorText("handshake");
        // Clearing the error queue keeps this failure from being reported by a later TlsErrorText.
        if (a->ERR_clear_error) a->ERR_clear_error();
        TlsClose();
        return false;
    }
    return true;
}

// "TLS handshake: <the library's first error>", or the socket's error.
std::string TMySqlVioTcp::TlsErrorText(std::string_view what) {
    // errno is saved first because the library's error calls may change it. The library's first
    // error wins; otherwise the socket error; otherwise only "TLS <what>".
    const int savedErrno = errno;
    std::string text = "TLS " + std::string(what);
    const unsigned long e = tls_ && tls_->ERR_get_error ? tls_->ERR_get_error() : 0;
    if (e != 0 && tls_->ERR_error_string_n) {
        char buf[256] = {};
        tls_->ERR_error_string_n(e, buf, sizeof buf);
        text += ": ";
        text += buf;
    } else if (savedErrno != 0) {
        text += ": " + VioErrorText("read", savedErrno);
    }
    if (tls_ && tls_->ERR_clear_error) tls_->ERR_clear_error();
    return text;
}

long TMySqlVioTcp::TlsReceiveOnce(void* buffer, size_t size) {
    SigPipeGuard guard;
    // Cleared so that a leftover errno is not taken for this call's system error.
    errno = 0;
    // SSL_read takes an int, so a request is capped at 2^30 bytes and Read's loop asks again for
    // the rest.
    const int n = tls_->SSL_read(ssl_, buffer, static_cast<int>(std::min<size_t>(size, 1 << 30)));
    if (n > 0) return n;
    const int code = tls_->SSL_get_error(ssl_, n);
    if (code == kSslErrorZeroReturn) return 0;  // the server closed the TLS session
    // A receive time-out shows as a read that wants more, or a failed system call.
    if (code == kSslErrorWantRead || code == kSslErrorWantWrite || (code == kSslErrorSyscall && errno != 0))
        lastError_ = VioErrorText("read", errno != 0 ? errno : EAGAIN);
    else
        lastError_ = TlsErrorText("read");
    if (tls_->ERR_clear_error) tls_->ERR_clear_error();
    return -1;
}

long TMySqlVioTcp::TlsSendOnce(const void* buffer, size_t size) {
    SigPipeGuard guard;
    errno = 0;
    const int n = tls_->SSL_write(ssl_, buffer, static_cast<int>(std::min<size_t>(size, 1 << 30)));
    if (n > 0) return n;
    const int code = tls_->SSL_get_error(ssl_, n);
    // Only a failed system call with errno set gets socket-error text; other failures get the
    // library's text.
    lastError_ = code == kSslErrorSyscall && errno != 0 ? VioErrorText("write", errno) : TlsErrorText("write");
    if (tls_->ERR_clear_error) tls_->ERR_clear_error();
    return -1;
}

void TMySqlVioTcp::TlsClose() {
    // Returning at once when no TLS state exists lets Close and a failed StartTls call this in
    // every case.
    if (tls_ == nullptr) return;
    if (ssl_ != nullptr) {
        SigPipeGuard guard;
        // close_notify without waiting for the server's: the socket closes next.
        if (tls_->SSL_shutdown && socket_ >= 0) tls_->SSL_shutdown(ssl_);
        tls_->SSL_free(ssl_);
    }
    // The context is freed even when no connection object was ever made from it.
    if (ctx_ != nullptr) tls_->SSL_CTX_free(ctx_);
    if (tls_->ERR_clear_error) tls_->ERR_clear_error();
    // Null pointers make IsTls false and send reads and writes back to the plain socket.
    ssl_ = ctx_ = nullptr;
    tls_ = nullptr;
}

}  // namespace nota
