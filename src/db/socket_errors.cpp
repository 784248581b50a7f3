/*
 * Translates POSIX errno values into the numbers the socket error message reports, and formats
 * that message.
 */
#include "db/socket_errors.h"

#include <cerrno>
#include <cstdio>

namespace nota {

int SocketErrorNumber(int err) {
    switch (err) {
        case EINTR: return 10004;
        case EBADF: return 10009;
        case EACCES: return 10013;
        case EFAULT: return 10014;
        case EINVAL: return 10022;
        case EMFILE: return 10024;
        case EAGAIN: return 10060;  // a receive time-out ends the wait like WSAETIMEDOUT
        case EINPROGRESS: return 10036;
        case EALREADY: return 10037;
        case ENOTSOCK: return 10038;
        case EMSGSIZE: return 10040;
        case EPROTONOSUPPORT: return 10043;
        case EOPNOTSUPP: return 10045;
        case EAFNOSUPPORT: return 10047;
        case EADDRINUSE: return 10048;
        case EADDRNOTAVAIL: return 10049;
        case ENETDOWN: return 10050;
        case ENETUNREACH: return 10051;
        case ENETRESET: return 10052;
        case ECONNABORTED: return 10053;
        case ECONNRESET: return 10054;
        case EPIPE: return 10054;  // the peer reset or closed the link
        case ENOBUFS: return 10055;
        case EISCONN: return 10056;
        case ENOTCONN: return 10057;
        case ESHUTDOWN: return 10058;
        case ETIMEDOUT: return 10060;
        case ECONNREFUSED: return 10061;
        case EHOSTDOWN: return 10064;
        case EHOSTUNREACH: return 10065;
        // Values with no entry pass through unchanged, so the message then shows the raw errno.
        default: return err;
    }
}

std::string SocketErrorText(std::string_view what, int err) {
    const int n = SocketErrorNumber(err);
    // Output longer than 127 characters is cut off by snprintf rather than overflowing.
    char buf[128];
    // The view is printed with an explicit length because it need not be null-terminated. The
    // number appears in decimal and hex: what "recv" with ETIMEDOUT gives "Socket error on recv.
    // WSAGetLastError return 10060($274C)".
    std::snprintf(buf, sizeof buf, "Socket error on %.*s. WSAGetLastError return %d($%X)", static_cast<int>(what.size()),
                  what.data(), n, static_cast<unsigned>(n));
    return buf;
}

}  // namespace nota
