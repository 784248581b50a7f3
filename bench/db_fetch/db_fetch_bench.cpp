// Reads one large result (1,000,000 rows of ten mixed columns by default)
// from the private server, through our record set and through the MariaDB
// client library (mysql_use_result + mysql_fetch_row), turning every value
// into the same typed form with the same conversions, and prints rows per
// second of each, their ratio and each one's peak memory.
//
// Each measurement runs in a child process of its own, so its peak resident
// memory is its own; the measurements alternate and the best of three counts.
// With NOTA_DB_CA set (scripts/db.sh prints it) the same runs follow over TLS
// checked against that authority, and then the time of a login with each
// method the private server has accounts for (mysql_native_password, ed25519,
// mysql_native_password over TLS), ours against Connector/C's.
//
//   db_fetch_bench [rows [blocks|whole|peer]]   (NOTA_DB_HOST/PORT/USER/PASSWORD as for the tests)
//
// Naming one way measures only that one, once, in this process (for a profiler).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_common.h"
#include "db/db.h"

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;

void Prepare(const Env& env, long rows) {
    nota::TMyConnection c;
    c.SetServer(env.Host);
    c.SetPort(env.Port);
    c.SetUsername(env.User);
    c.SetPassword(env.Password);
    c.ExecSQL(std::string("CREATE DATABASE IF NOT EXISTS ") + kDatabase);
    c.SetDatabase(kDatabase);
    nota::TMySQLRecordset count(c.ProtocolConnection());
    count.Command().SetSQL(std::string("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema='") +
                           kDatabase + "' AND table_name='" + kTable + "'");
    count.Open();
    if (count.GetInteger(count.First()->Record(), 0) == 1) {
        nota::TMySQLRecordset n(c.ProtocolConnection());
        n.Command().SetSQL(std::string("SELECT COUNT(*) FROM ") + kTable);
        n.Open();
        if (n.GetInteger(n.First()->Record(), 0) == rows) return;
    }
    std::fprintf(stderr, "filling %s.%s with %ld rows...\n", kDatabase, kTable, rows);
    c.ExecSQL(std::string("DROP TABLE IF EXISTS ") + kTable);
    c.ExecSQL(std::string("CREATE TABLE ") + kTable +
              " (id INT NOT NULL PRIMARY KEY, cliente BIGINT, nome VARCHAR(40), uf VARCHAR(10),"
              " valor DECIMAL(12,2), peso DOUBLE, dia DATE, quando DATETIME, pago TINYINT(1), qtd SMALLINT)"
              " ENGINE=InnoDB");
    c.ExecSQL(std::string("INSERT INTO ") + kTable +
              " SELECT seq, seq * 7919, CONCAT('Cliente ', seq, ' da Silva'), ELT(1 + seq % 4, 'SP', 'RJ', 'MG', NULL),"
              " (seq % 100000) / 100, seq / 3, DATE '2020-01-01' + INTERVAL (seq % 2000) DAY,"
              " TIMESTAMP '2020-01-01 08:00:00' + INTERVAL (seq * 37) SECOND, seq % 2, seq % 300"
              " FROM seq_1_to_" +
              std::to_string(rows));
}

// Our layer: the record set reads blocks of FetchRows rows into its store;
// the block's values are read back and the store is emptied for the next.
// With `fetchAll` the whole result is read into the store first, as a
// dataset does.
void SetLogin(nota::TMyConnection& c, const Env& env, const std::string& user, const std::string& password, bool tls) {
    c.SetServer(env.Host);
    c.SetPort(env.Port);
    c.SetUsername(user);
    c.SetPassword(password);
    if (tls) {
        c.Options.Protocol = nota::TMyProtocol::mpSSL;
        c.SSLOptions.CA = env.Ca;
        c.SSLOptions.VerifyServerCert = true;
        c.SSLOptions.VerifyHost = true;
    }
}

double OursLogins(const Env& env, const std::string& user, const std::string& password, bool tls, int count) {
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i) {
        nota::TMyConnection c;
        SetLogin(c, env, user, password, tls);
        c.Open();
        c.Close();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

long OursRecordset(const Env& env, Sum& sum, bool fetchAll, bool tls) {
    nota::TMyConnection c;
    SetLogin(c, env, env.User, env.Password, tls);
    c.SetDatabase(kDatabase);
    c.Open();
    nota::TMySQLRecordset rs(c.ProtocolConnection());
    rs.FetchAll = fetchAll;
    rs.Command().SetSQL(kSelect);
    rs.Open();
    long rows = 0;
    const size_t cols = rs.ColumnCount();
    do {
        for (const nota::TRecordItem* it = rs.First(); it; it = it->Next, ++rows) {
            const uint8_t* r = it->Record();
            for (size_t i = 0; i < cols; ++i) {
                if (rs.IsNull(r, i)) {
                    ++sum.nulls;
                    continue;
                }
                switch (rs.ColumnType(i)) {
                    case nota::TFieldType::ftString: sum.Str(rs.GetString(r, i)); break;
                    case nota::TFieldType::ftFloat:
                    case nota::TFieldType::ftDate:
                    case nota::TFieldType::ftDateTime: sum.Float(rs.GetFloat(r, i)); break;
                    default: sum.Int(rs.GetInteger(r, i));
                }
            }
        }
        if (!fetchAll) rs.ClearItems();
    } while (!fetchAll && rs.Fetch());
    return rows;
}

struct Result {
    double seconds = 0;
    long rows = 0;
    long peakKb = 0;
    double cpu = 0;  // the client's own processor seconds
    double checksum = 0;
};

// Runs one measurement in a child; the child writes its figures into a pipe.
Result Measure(int which, const Env& env, bool tls) {
    int fd[2];
    if (pipe(fd) != 0) Die("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        Sum sum;
        const auto t0 = Clock::now();
        const long rows = which == 0   ? OursRecordset(env, sum, false, tls)
                          : which == 1 ? OursRecordset(env, sum, true, tls)
                                       : Peer(env, sum, tls);
        Result r;
        r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        r.rows = rows;
        r.checksum = sum.total + static_cast<double>(sum.bytes) + static_cast<double>(sum.nulls);
        if (write(fd[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(2);
        _exit(0);
    }
    close(fd[1]);
    Result r;
    const ssize_t got = read(fd[0], &r, sizeof r);
    close(fd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (got != static_cast<ssize_t>(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Die("a measurement failed");
    r.peakKb = usage.ru_maxrss;
    r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return r;
}

void FetchTable(const Env& env, long rows, bool tls) {
    const char* names[] = {"record set, blocks of 25 rows", "record set, whole result in memory",
                           "Connector/C use_result + fetch_row"};
    Result best[3];
    for (int round = 0; round < 3; ++round)
        for (int which : {2, 0, 1}) {
            const Result r = Measure(which, env, tls);
            const long peak = std::max(best[which].peakKb, r.peakKb);
            if (best[which].rows == 0 || r.seconds < best[which].seconds) best[which] = r;
            best[which].peakKb = peak;
        }
    std::printf("\n%ld rows of 10 columns, %s, best of 3 runs each\n", rows,
                tls ? "over TLS (certificate and name checked)" : "plain link");
    std::printf("%-38s %12s %9s %12s %14s\n", "", "rows/s", "seconds", "client CPU s", "peak RSS (MB)");
    for (int i : {0, 1, 2})
        std::printf("%-38s %12.0f %9.3f %12.3f %14.1f\n", names[i], best[i].rows / best[i].seconds, best[i].seconds,
                    best[i].cpu, best[i].peakKb / 1024.0);
    const double ratio = best[2].seconds / best[0].seconds;
    std::printf("ratio ours (blocks) / Connector/C: %.2f  (above 1 means ours is faster)\n", ratio);
    std::printf("ratio ours (whole result) / Connector/C: %.2f\n", best[2].seconds / best[1].seconds);
    std::printf("client CPU ours (blocks) / Connector/C: %.2f  (goal at most 1.1)\n", best[0].cpu / best[2].cpu);
    for (int i : {0, 1})
        if (best[i].rows != best[2].rows || best[i].checksum != best[2].checksum)
            Die(std::string("results differ: ") + names[i]);
    std::printf("both read the same %ld rows and the same values\n", best[2].rows);
}

// The accounts scripts/db.sh makes, one per login method.
void LoginTable(const Env& env) {
    struct Account {
        const char* name;
        std::string user, password;
        bool tls;
    };
    const Account accounts[] = {
        {"mysql_native_password", env.User, env.Password, false},
        {"ed25519", "nota_ed25519", env.Password + "-ed25519", false},
        {"mysql_native_password over TLS", "nota_tls", env.Password + "-tls", true},
    };
    constexpr int kLogins = 200;
    std::printf("\nlogin time, %d logins each, best of 3 (connect, log in, close)\n", kLogins);
    std::printf("%-32s %12s %14s %8s\n", "", "ours (ms)", "Connector/C", "ratio");
    for (const Account& a : accounts) {
        double ours = 1e9, peer = 1e9;
        try {
            for (int round = 0; round < 3; ++round) {
                peer = std::min(peer, PeerLogins(env, a.user, a.password, a.tls, kLogins));
                ours = std::min(ours, OursLogins(env, a.user, a.password, a.tls, kLogins));
            }
        } catch (const std::exception& e) {
            Die(std::string(a.name) + ": " + e.what());
        }
        std::printf("%-32s %12.3f %14.3f %8.2f  (ours / peer, goal at most 1.0)\n", a.name, ours * 1000 / kLogins,
                    peer * 1000 / kLogins, ours / peer);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Env env = Env::Read();
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    try {
        Prepare(env, rows);
    } catch (const std::exception& e) {
        Die(e.what());
    }
    if (argc > 2) {
        const std::string only = argv[2];
        Sum sum;
        const auto t0 = Clock::now();
        const long got = only == "blocks"  ? OursRecordset(env, sum, false, false)
                         : only == "whole" ? OursRecordset(env, sum, true, false)
                         : only == "peer"  ? Peer(env, sum, false)
                                           : (Die("unknown way " + only), 0L);
        std::printf("%s: %ld rows in %.3f s\n", only.c_str(), got,
                    std::chrono::duration<double>(Clock::now() - t0).count());
        return 0;
    }

    for (bool tls : {false, true}) {
        if (tls && env.Ca.empty()) {
            std::printf("NOTA_DB_CA is not set: no TLS runs\n");
            break;
        }
        FetchTable(env, rows, tls);
    }
    if (!env.Ca.empty()) LoginTable(env);
    return 0;
}
