// The platform's socket library, bound once for the process. The sockets call
// it only through this table, so a test can hand one socket a table with a
// resolver of its own (or none, to take the IPv4-only path) without touching
// the process-wide binding.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace nota {

struct TSocketLibrary {
    decltype(&::socket) socket = nullptr;
    decltype(&::bind) bind = nullptr;
    decltype(&::connect) connect = nullptr;
    decltype(&::close) close = nullptr;
    decltype(&::shutdown) shutdown = nullptr;
    decltype(&::recv) recv = nullptr;
    decltype(&::send) send = nullptr;
    decltype(&::poll) poll = nullptr;
    decltype(&::ioctl) ioctl = nullptr;
    decltype(&::fcntl) fcntl = nullptr;
    decltype(&::setsockopt) setsockopt = nullptr;
    decltype(&::getsockopt) getsockopt = nullptr;
    decltype(&::getsockname) getsockname = nullptr;
    decltype(&::getpeername) getpeername = nullptr;
    decltype(&::gethostname) gethostname = nullptr;
    decltype(&::inet_ntop) inet_ntop = nullptr;
    decltype(&::inet_pton) inet_pton = nullptr;
    // The address-independent resolver; used when all three are present.
    decltype(&::getaddrinfo) getaddrinfo = nullptr;
    decltype(&::freeaddrinfo) freeaddrinfo = nullptr;
    decltype(&::getnameinfo) getnameinfo = nullptr;
    // The IPv4-only resolver, used otherwise. Not reentrant: callers hold
    // Ip4ResolverLock() around them.
    decltype(&::inet_addr) inet_addr = nullptr;
    decltype(&::gethostbyname) gethostbyname = nullptr;
    decltype(&::getservbyname) getservbyname = nullptr;

    bool HasAddressIndependentResolver() const {
        return getaddrinfo != nullptr && freeaddrinfo != nullptr && getnameinfo != nullptr;
    }
};

// The process-wide binding, made on first use from the C library by name.
// Raises ESocketError "Error loading Socket interface (ws2_32.dll)!" when the
// library or one of the calls every socket needs cannot be found (the text is
// kept as the rest of the suite knows it).
const TSocketLibrary& SocketLibrary();

// Guards the non-reentrant IPv4-only resolver calls across threads.
std::mutex& Ip4ResolverLock();

}  // namespace nota
