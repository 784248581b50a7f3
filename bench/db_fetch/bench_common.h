// What the two sides of the fetch benchmark share. Connector/C's header
// defines macros that clash with our protocol names, so each side lives in a
// translation unit of its own and they meet only here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/db_settings.h"

namespace bench {

// The server: NOTA_DB_HOST/PORT/USER/PASSWORD, with the defaults of scripts/db.sh.
using Env = nota::test::DbSettings;

inline const char* kDatabase = "nota_bench";
inline const char* kTable = "venda_bench";

// Columns: INT key, BIGINT, VARCHAR(40), VARCHAR(10), DECIMAL(12,2), DOUBLE,
// DATE, DATETIME, TINYINT(1), SMALLINT.
inline const char* kSelect = "SELECT id, cliente, nome, uf, valor, peso, dia, quando, pago, qtd FROM venda_bench";

// The typed form of a row and the running sum that keeps the values used.
struct Sum {
    double total = 0;
    uint64_t bytes = 0;
    uint64_t nulls = 0;
    void Int(int64_t v) { total += static_cast<double>(v % 1000); }
    void Float(double v) { total += v; }
    void Str(std::string_view s) { bytes += s.size(); }
};

[[noreturn]] inline void Die(const std::string& what) {
    std::fprintf(stderr, "db_fetch_bench: %s\n", what.c_str());
    std::exit(1);
}

// The peer: Connector/C's mysql_use_result + mysql_fetch_row; with `tls` over
// TLS checked against NOTA_DB_CA, as ours is.
long Peer(const Env& env, Sum& sum, bool tls);

// Seconds for `count` logins (connect, log in, close) of the peer.
double PeerLogins(const Env& env, const std::string& user, const std::string& password, bool tls, int count);

}  // namespace bench
