// The parameter set a pool is keyed by: the pooling options and everything a
// protocol connection logs in with. A component that opens with Pooling on
// copies its properties into one of these; connections are shared only
// between components whose sets are equal.
#pragma once

#include <string>

#include "db/wire/mysql_connection.h"

namespace nota {

class TMyConnection;

struct TMyConnectionParameters {
    int MinPoolSize = 0;
    int MaxPoolSize = 100;
    int ConnectionLifetime = 0;  // milliseconds, 0 = unlimited
    bool Validate = false;

    std::string Username;
    std::string Server;
    std::string Password;
    std::string Database;
    int Port = 3306;
    // An I/O handler object of the component; matched by identity. None is
    // used by this system, so it stays null.
    const void* IOHandler = nullptr;
    int ConnectionTimeout = 15;  // seconds
    bool Compress = false;
    bool UseUnicode = false;
    std::string Charset;
    TMyProtocol Protocol = TMyProtocol::mpDefault;
    bool Embedded = false;
    bool Direct = true;
    // SSL texts: they matter only to the SSL transport, so they are compared
    // only when that is the protocol.
    std::string SslCipher;
    std::string SslCA;
    std::string SslKey;
    std::string SslCert;

    // User name, server and database compare without regard to letter case
    // (the server treats them so); the password, the character set name and
    // the SSL texts compare exactly.
    bool Equals(const TMyConnectionParameters& other) const;

    // What a new protocol connection of the pool logs in with.
    TMyConnectParams ConnectParams() const;
};

// The parameter set of a component as it stands now.
TMyConnectionParameters PoolParametersOf(const TMyConnection& connection);

}  // namespace nota
