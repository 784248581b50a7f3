// Talks to the test MariaDB through the `mariadb` command-line client, for
// tests that check the schema and the demo data independently of our own
// protocol layer. Text goes both ways as latin1, that is Windows-1252 bytes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/db_settings.h"

namespace nota::test {

using Row = std::vector<std::string>;

// The result of running a program: its exit status and what it printed.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `command` through /bin/sh with `input` on its standard input and the
// extra environment variables set for it alone.
RunResult RunCommand(const std::string& command, const std::string& input = {},
                     const std::map<std::string, std::string>& env = {});

// Quotes one word for /bin/sh.
std::string ShellQuote(const std::string& word);

class SqlCli {
public:
    explicit SqlCli(std::string database = {}, DbSettings params = DbSettings::Read());

    // Runs the statements; throws std::runtime_error with the client's
    // message when it fails. Each row is split at tabs; NULL reads "NULL".
    std::vector<Row> Query(const std::string& sql) const;
    // The single value of a one-row, one-column result.
    std::string Scalar(const std::string& sql) const;
    long long Count(const std::string& sql) const;
    void Execute(const std::string& sql) const { Query(sql); }

    const DbSettings& params() const { return params_; }
    const std::string& database() const { return database_; }
    // The environment a script needs to reach the same server.
    std::map<std::string, std::string> Environment() const;

private:
    std::string database_;
    DbSettings params_;
};

// A database that lives as long as the object: created empty (latin1) under
// a name unique to this process and `tag`, dropped at the end.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const std::string& tag);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const std::string& name() const { return name_; }
    SqlCli Cli() const { return SqlCli(name_); }

private:
    std::string name_;
};

// The directory of the source tree (for schema/ and scripts/).
std::string SourceDir();

}  // namespace nota::test
