// Reads one large result (1,000,000 rows of ten mixed columns by default)
// from the private server, through our record set and through the MariaDB
// client library (mysql_use_result + mysql_fetch_row), turning every value
// into the same typed form with the same conversions, and prints rows per
// second of each, their ratio and each one's peak memory.
//
// Each measurement runs in a child process of its own, so its peak resident
// memory is its own; the measurements alternate and the best of three counts.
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
              " FROM seq_1_to_" + std::to_string(rows));
}

// Our layer: the record set reads blocks of FetchRows rows into its store;
// the block's values are read back and the store is emptied for the next.
// With `fetchAll` the whole result is read into the store first, as a
// dataset does.
long OursRecordset(const Env& env, Sum& sum, bool fetchAll) {
    nota::TMyConnection c;
    c.SetServer(env.Host);
    c.SetPort(env.Port);
    c.SetUsername(env.User);
    c.SetPassword(env.Password);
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
Result Measure(int which, const Env& env) {
    int fd[2];
    if (pipe(fd) != 0) Die("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        Sum sum;
        const auto t0 = Clock::now();
        const long rows = which == 0 ? OursRecordset(env, sum, false) : which == 1 ? OursRecordset(env, sum, true) : Peer(env, sum);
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
    if (got != static_cast<ssize_t>(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("a measurement failed");
    r.peakKb = usage.ru_maxrss;
    r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return r;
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
        const long got = only == "blocks" ? OursRecordset(env, sum, false)
                         : only == "whole" ? OursRecordset(env, sum, true)
                         : only == "peer"  ? Peer(env, sum)
                                           : (Die("unknown way " + only), 0L);
        std::printf("%s: %ld rows in %.3f s\n", only.c_str(), got,
                    std::chrono::duration<double>(Clock::now() - t0).count());
        return 0;
    }

    const char* names[] = {"record set, blocks of 25 rows", "record set, whole result in memory",
                           "Connector/C use_result + fetch_row"};
    Result best[3];
    for (int round = 0; round < 3; ++round)
        for (int which : {2, 0, 1}) {
            const Result r = Measure(which, env);
            const long peak = std::max(best[which].peakKb, r.peakKb);
            if (best[which].rows == 0 || r.seconds < best[which].seconds) best[which] = r;
            best[which].peakKb = peak;
        }
    std::printf("%ld rows of 10 columns, best of 3 runs each\n", rows);
    std::printf("%-38s %12s %9s %12s %14s\n", "", "rows/s", "seconds", "client CPU s", "peak RSS (MB)");
    for (int i : {0, 1, 2})
        std::printf("%-38s %12.0f %9.3f %12.3f %14.1f\n", names[i], best[i].rows / best[i].seconds, best[i].seconds,
                    best[i].cpu, best[i].peakKb / 1024.0);
    const double ratio = best[2].seconds / best[0].seconds;
    std::printf("ratio ours (blocks) / Connector/C: %.2f  (above 1 means ours is faster)\n", ratio);
    std::printf("ratio ours (whole result) / Connector/C: %.2f\n", best[2].seconds / best[1].seconds);
    for (int i : {0, 1})
        if (best[i].rows != best[2].rows || best[i].checksum != best[2].checksum)
            Die(std::string("results differ: ") + names[i]);
    std::printf("both read the same %ld rows and the same values\n", best[2].rows);
    return 0;
}
