#include "db/wire/vio_tcp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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

namespace nota {
namespace {

void Pause10ms() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

// The socket error numbers reported are the 10xxx numbers the support staff
// know from the stores' other machines (10061 for a refused connection).
int VioErrorNumber(int err) {
    // A receive time-out ends the wait with EAGAIN; for the database link
    // that is a time-out, not a "would block".
    if (err == EAGAIN || err == EWOULDBLOCK) return 10060;
    return SocketErrorFromErrno(err);
}

// "Socket error on connect. WSAGetLastError return 10061($274D)".
std::string VioErrorText(std::string_view what, int err) {
    const int n = VioErrorNumber(err);
    char buf[128];
    std::snprintf(buf, sizeof buf, "Socket error on %.*s. WSAGetLastError return %d($%X)", static_cast<int>(what.size()),
                  what.data(), n, static_cast<unsigned>(n));
    return buf;
}

}  // namespace

TMySqlVioTcp::TMySqlVioTcp(std::string host, int port)
    : host_(host.empty() ? "localhost" : std::move(host)),
      port_(port == 0 ? kDefaultPort : port),
      readAhead_(new char[kReadAheadSize]) {}

TMySqlVioTcp::~TMySqlVioTcp() { Close(); }

bool TMySqlVioTcp::Connect() {
    Close();
    lastError_.clear();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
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
    do {
        rc = ::connect(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        lastError_ = VioErrorText("connect", errno);
        Close();
        return false;
    }
    const int one = 1;
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(socket_, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    appliedTimeout_ = -1;
    ApplyTimeout();
    return true;
}

void TMySqlVioTcp::Close() {
    if (socket_ >= 0) {
        ::shutdown(socket_, SHUT_RDWR);
        ::close(socket_);
        socket_ = -1;
    }
    aheadFill_ = aheadPos_ = 0;
}

void TMySqlVioTcp::SetTimeout(int seconds) {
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

long TMySqlVioTcp::ReceiveOnce(void* buffer, size_t size) {
    if (socket_ < 0) {
        lastError_ = VioErrorText("read", EBADF);
        return -1;
    }
    ssize_t n;
    do {
        n = ::recv(socket_, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) lastError_ = VioErrorText("read", errno);
    return static_cast<long>(n);
}

size_t TMySqlVioTcp::Read(void* buffer, size_t size) {
    auto* out = static_cast<char*>(buffer);
    size_t done = std::min(size, aheadFill_ - aheadPos_);
    std::memcpy(out, readAhead_.get() + aheadPos_, done);
    aheadPos_ += done;
    if (done == size) return done;
    if (size < kReadAheadThreshold) {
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
        if (n <= 0) {
            Pause10ms();
            return done;
        }
    }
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

size_t TMySqlVioTcp::Write(const void* buffer, size_t size) {
    const auto* in = static_cast<const char*>(buffer);
    size_t done = 0;
    int failures = 0;
    while (done < size) {
        if (socket_ < 0) {
            lastError_ = VioErrorText("write", EBADF);
            break;
        }
        const ssize_t n = ::send(socket_, in + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) lastError_ = VioErrorText("write", errno);
        if (++failures >= 3) break;
        Pause10ms();
    }
    return done;
}

}  // namespace nota
