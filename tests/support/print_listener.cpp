/*
 * Binds a loopback TCP listener in the constructor. Receive accepts one connection and reads it
 * until the peer closes, with the accept and every read sharing one deadline. Each Receive takes a
 * fresh connection, and the listening socket stays open until destruction.
 */
#include "support/print_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace nota::test {

TPrintListener::TPrintListener(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0) {
        ::close(fd_);
        throw std::runtime_error("cannot listen on port " + std::to_string(port));
    }
}

TPrintListener::~TPrintListener() {
    if (fd_ >= 0) ::close(fd_);
}

bool TPrintListener::Receive(std::string& bytes, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Time left to the deadline, clamped at zero because a negative poll timeout would wait
    // forever.
    auto left = [&] {
        return static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, left()) <= 0) return false;
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return false;
    bytes.clear();
    char buf[65536];
    bool done = false;
    while (!done) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, left()) <= 0) break;
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) {
            // Only an orderly close (recv returning 0) counts as success; a read error or the
            // deadline gives false, with what arrived still in bytes.
            done = n == 0;
            break;
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(c);
    return done;
}

}  // namespace nota::test
