// The peer side of the fetch benchmark, alone with Connector/C's header.
#include <mysql.h>

#include <chrono>

#include "bench_common.h"
#include "db/wire/value_from_wire.h"

namespace bench {

// The peer: the client library's row pointers, each value converted with
// the same functions our record set uses.
namespace {

// Opens one client-library connection or ends the process through Die with the library's error, so
// callers never see a failed handle; the caller owns the handle and must close it with
// mysql_close. With tls, the CA file comes from env.Ca, the server certificate is verified, and an
// unencrypted link is refused.
MYSQL* Connect(const Env& env, const std::string& user, const std::string& password, const char* database, bool tls) {
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "latin1");  // the same bytes our layer receives
    if (tls) {
        const my_bool on = 1;
        mysql_options(m, MYSQL_OPT_SSL_CA, env.Ca.c_str());
        mysql_options(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
        mysql_options(m, MYSQL_OPT_SSL_ENFORCE, &on);
    }
    if (!mysql_real_connect(m, env.Host.c_str(), user.c_str(), password.c_str(), database,
                            static_cast<unsigned>(env.Port), nullptr, 0))
        Die(mysql_error(m));
    return m;
}

}  // namespace

// Times count full logins with no database selected, closing each connection at once, and returns
// the total wall-clock seconds.
double PeerLogins(const Env& env, const std::string& user, const std::string& password, bool tls, int count) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) mysql_close(Connect(env, user, password, nullptr, tls));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Streams kSelect with mysql_use_result, so rows are read one at a time rather than buffered, and
// adds each non-null value to sum by its column position: 2–3 as strings, 4–5 as floats, 6 as a
// date, 7 as a date-time, any other as an integer. Returns the number of rows.
long Peer(const Env& env, Sum& sum, bool tls) {
    MYSQL* m = Connect(env, env.User, env.Password, kDatabase, tls);
    if (mysql_query(m, kSelect) != 0) Die(mysql_error(m));
    MYSQL_RES* res = mysql_use_result(m);
    const unsigned cols = mysql_num_fields(res);
    long rows = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* len = mysql_fetch_lengths(res);
        ++rows;
        for (unsigned i = 0; i < cols; ++i) {
            if (row[i] == nullptr) {
                ++sum.nulls;
                continue;
            }
            // The length comes from mysql_fetch_lengths, not from a terminator, so a value holding
            // zero bytes keeps its full size.
            const std::string_view v(row[i], len[i]);
            nota::TDateTime t;
            switch (i) {
                case 2:
                case 3: sum.Str(v); break;
                case 4:
                case 5: sum.Float(nota::ColumnToFloat(v)); break;
                case 6:
                    // A value that ColumnToDate rejects is counted with the nulls rather than
                    // added.
                    if (nota::ColumnToDate(v, t))
                        sum.Float(t);
                    else
                        ++sum.nulls;
                    break;
                case 7:
                    if (nota::ColumnToDateTime(v, t))
                        sum.Float(t);
                    else
                        ++sum.nulls;
                    break;
                default: sum.Int(nota::ColumnToInteger(v));
            }
        }
    }
    // With mysql_use_result, a null row means either the end or a failed read; mysql_errno tells
    // them apart, so a broken stream is not taken as a short result.
    if (mysql_errno(m) != 0) Die(mysql_error(m));
    mysql_free_result(res);
    mysql_close(m);
    return rows;
}

}  // namespace bench
