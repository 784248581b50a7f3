// The parameter set a pool is keyed by: the pooling options and everything a
// protocol connection logs in with. A component that opens with Pooling on
// hands over one of these; connections are shared only between components
// whose sets are equal.
#pragma once

#include "db/wire/connect_params.h"

namespace nota {

struct TPoolingOptions {
    int MaxPoolSize = 100;
    int MinPoolSize = 0;
    int ConnectionLifetime = 0;  // milliseconds, 0 = unlimited
    bool Validate = false;
};

struct TMyConnectionParameters {
    TPoolingOptions Pooling;
    TLoginParams Login;
    // An I/O handler object of the component; matched by identity. None is
    // used by this system, so it stays null.
    const void* IOHandler = nullptr;

    // User name, server and database compare without regard to letter case
    // (the server treats them so); the password, the character set name and
    // the SSL texts compare exactly, the SSL texts only when the protocol is
    // SSL.
    bool Equals(const TMyConnectionParameters& other) const;
};

}  // namespace nota
