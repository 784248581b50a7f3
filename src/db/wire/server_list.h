// The servers a connection may log in to: SERVIDOR may name several, each
// with its own port ("db1, db2:3307"), tried in order; the first that logs
// in is kept. A standby of the store's database is simply the next name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nota {

struct TServerAddress {
    std::string Host;
    int Port = 0;
};

// The list in order; blanks around names are dropped, an entry without a
// port takes `defaultPort`, and an empty list is "localhost". An entry whose
// port is not a number from 1 to 65535 keeps the whole text as its host name
// (it will fail to resolve, with its text in the error).
std::vector<TServerAddress> ParseServerList(std::string_view servers, int defaultPort);

// Whether a failed login on one server lets the walk go on to the next: the
// server cannot be reached or talked to, is going down, is full, or is a
// cluster node not yet ready ("WSREP has not yet prepared node for
// application use"). A refused password or an unknown database stops it:
// the next server would only say the same.
bool MovesToNextServer(int errorCode);

}  // namespace nota
