// Where the private test server is: NOTA_DB_HOST, NOTA_DB_PORT, NOTA_DB_USER
// and NOTA_DB_PASSWORD, as `scripts/db.sh start` prints them. The tests, the
// benchmark and the tool tests read them here and nowhere else, so they all
// agree on the defaults (those of scripts/db.sh).
#pragma once

#include <string>

namespace nota::test {

struct DbSettings {
    std::string Host = "127.0.0.1";
    int Port = 23306;
    std::string User = "root";
    std::string Password = "nota";
    // True when all four variables are set. Tests that need the server
    // insist on it, so that a run without the server started fails with
    // kDbSettingsMissing instead of a refused connection.
    bool FromEnvironment = false;
    // NOTA_DB_CA: the authority that signed the server's TLS certificate.
    std::string Ca;

    // Each variable that is set replaces its default.
    static DbSettings Read();
};

inline constexpr const char* kDbSettingsMissing =
    "NOTA_DB_HOST/PORT/USER/PASSWORD are not set: start the private server with scripts/db.sh start "
    "and export what it prints";

}  // namespace nota::test
