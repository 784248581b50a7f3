#include "db/wire/server_list.h"

#include <cctype>

#include "db/wire/errors.h"

namespace nota {
namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// "host:port" with a port that makes sense; one colon only, so an IPv6
// address is never cut.
bool SplitPort(std::string_view entry, TServerAddress& out) {
    const size_t colon = entry.rfind(':');
    if (colon == std::string_view::npos || entry.find(':') != colon) return false;
    const std::string_view digits = Trimmed(entry.substr(colon + 1));
    if (digits.empty() || digits.size() > 5) return false;
    int port = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return false;
    out.Host = std::string(Trimmed(entry.substr(0, colon)));
    out.Port = port;
    return !out.Host.empty();
}

}  // namespace

std::vector<TServerAddress> ParseServerList(std::string_view servers, int defaultPort) {
    std::vector<TServerAddress> list;
    while (true) {
        const size_t comma = servers.find(',');
        const std::string_view entry = Trimmed(servers.substr(0, comma));
        if (!entry.empty()) {
            TServerAddress a;
            if (!SplitPort(entry, a)) a = TServerAddress{std::string(entry), defaultPort};
            list.push_back(std::move(a));
        }
        if (comma == std::string_view::npos) break;
        servers.remove_prefix(comma + 1);
    }
    if (list.empty()) list.push_back({"localhost", defaultPort});
    return list;
}

bool MovesToNextServer(int errorCode) {
    switch (errorCode) {
        case CR_CONN_HOST_ERROR:  // not reachable
        case CR_SERVER_GONE_ERROR:
        case CR_SERVER_LOST:           // closed or silent during the login
        case CR_SERVER_HANDSHAKE_ERR:  // speaks nothing we can log in with
        case CR_SSL_CONNECTION_ERROR:  // no TLS, or a certificate we do not trust
        case CR_MALFORMED_PACKET:
        case CR_VERSION_ERROR:
        case ER_NET_PACKETS_OUT_OF_ORDER:
        case ER_CON_COUNT_ERROR:  // too many connections
        case ER_SERVER_SHUTDOWN:
        case ER_UNKNOWN_COM_ERROR:  // a cluster node that is not ready yet
            return true;
        default: return false;
    }
}

}  // namespace nota
