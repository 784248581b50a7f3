#include "db/wire/socket_errors.h"

#include <cerrno>
#include <cstdio>

#include "core/socket_error_numbers.h"

namespace nota {

int SocketErrorNumber(int err) {
    // A receive time-out ends the wait with EAGAIN; for the database link
    // that is a time-out, not a "would block".
    if (err == EAGAIN || err == EWOULDBLOCK) return 10060;
    return SocketErrorFromErrno(err);
}

std::string SocketErrorText(std::string_view what, int err) {
    const int n = SocketErrorNumber(err);
    char buf[128];
    std::snprintf(buf, sizeof buf, "Socket error on %.*s. WSAGetLastError return %d($%X)", static_cast<int>(what.size()),
                  what.data(), n, static_cast<unsigned>(n));
    return buf;
}

}  // namespace nota
