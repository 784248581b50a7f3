/*
 * Runs shell commands with their standard streams redirected to temporary files, then reads the
 * output back, and builds a wrapper over the mariadb command-line client on top of that. Query
 * builds a quoted client command, feeds the SQL on standard input with the password in MYSQL_PWD,
 * and splits the batch output into rows and tab-separated columns. Scalar and Count narrow that
 * result to one value. ScratchDatabase creates and drops a per-process database through the same
 * client.
 */
#include "sql_cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace nota::test {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A temporary file removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& content = {}) {
        std::string pattern = ::testing::TempDir() + "nota_sqlcli_XXXXXX";
        // mkstemp rewrites the trailing six X's in place and opens the file, so pattern holds the
        // real path afterwards.
        const int fd = mkstemp(pattern.data());
        if (fd < 0) throw std::runtime_error("cannot create a temporary file in " + pattern);
        path_ = pattern;
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = write(fd, content.data() + done, content.size() - done);
            // A failed or zero-length write ends the loop, so the file may hold only part of
            // content.
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(fd);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

// Each embedded quote becomes '\'' (close, escaped quote, reopen); for example it's becomes
// 'it'\''s'.
std::string ShellQuote(const std::string& word) {
    std::string q = "'";
    for (char c : word) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

RunResult RunCommand(const std::string& command, const std::string& input,
                     const std::map<std::string, std::string>& env) {
    TempFile in(input), out, err;
    std::string line;
    // The assignments prefix the exec'd shell, so the variables reach that command alone and not
    // this process.
    for (const auto& [name, value] : env) line += name + "=" + ShellQuote(value) + " ";
    line += "exec /bin/sh -c " + ShellQuote(command) + " <" + in.path() + " >" + out.path() + " 2>" + err.path();
    const int raw = std::system(line.c_str());
    RunResult r;
    // Status is -1 when system itself fails or the child did not exit normally, for instance when
    // a signal killed it.
    r.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadFile(out.path());
    r.err = ReadFile(err.path());
    return r;
}

SqlCli::SqlCli(std::string database, DbSettings params) : database_(std::move(database)), params_(std::move(params)) {}

std::map<std::string, std::string> SqlCli::Environment() const {
    return {{"NOTA_DB_HOST", params_.Host},
            {"NOTA_DB_PORT", std::to_string(params_.Port)},
            {"NOTA_DB_USER", params_.User},
            {"NOTA_DB_PASSWORD", params_.Password}};
}

std::vector<Row> SqlCli::Query(const std::string& sql) const {
    std::string command = "mariadb --no-defaults --default-character-set=latin1 -N -B -r -h " +
                          ShellQuote(params_.Host) + " -P " + ShellQuote(std::to_string(params_.Port)) + " -u " +
                          ShellQuote(params_.User);
    if (!database_.empty()) command += " " + ShellQuote(database_);
    // The password travels in the environment, not the client's argument list.
    const RunResult r = RunCommand(command, sql, {{"MYSQL_PWD", params_.Password}});
    if (r.status != 0) {
        throw std::runtime_error("mariadb client failed (status " + std::to_string(r.status) + "): " + r.err +
                                 "\nstatements:\n" + sql.substr(0, 2000));
    }
    std::vector<Row> rows;
    std::istringstream lines(r.out);
    std::string text;
    while (std::getline(lines, text)) {
        Row row;
        std::size_t start = 0;
        // Each tab ends a column. For "a\tb", the first find gives 1 and pushes "a"; the next
        // gives npos, so substr(2, npos - 2) pushes "b". An empty line yields one empty column.
        for (;;) {
            const std::size_t tab = text.find('\t', start);
            row.push_back(text.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string SqlCli::Scalar(const std::string& sql) const {
    const std::vector<Row> rows = Query(sql);
    // Zero rows, several rows or several columns all throw.
    if (rows.size() != 1 || rows[0].size() != 1) {
        throw std::runtime_error("expected one value from: " + sql);
    }
    return rows[0][0];
}

long long SqlCli::Count(const std::string& sql) const { return std::stoll(Scalar(sql)); }

// The pid keeps concurrent test processes apart, and the DROP first clears a leftover database of
// the same name.
ScratchDatabase::ScratchDatabase(const std::string& tag) : name_("nota_" + tag + "_" + std::to_string(getpid())) {
    SqlCli().Execute("DROP DATABASE IF EXISTS `" + name_ + "`; CREATE DATABASE `" + name_ +
                     "` CHARACTER SET latin1 COLLATE latin1_swedish_ci;");
}

ScratchDatabase::~ScratchDatabase() {
    try {
        SqlCli().Execute("DROP DATABASE IF EXISTS `" + name_ + "`;");
    } catch (...) {
        // The server may be gone already; the next run drops the name first.
    }
}

std::string SourceDir() { return NOTA_SOURCE_DIR; }

}  // namespace nota::test
