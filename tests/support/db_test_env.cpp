/*
 * Implements the per-test database fixture and two helpers. SetUp reads the settings, derives a
 * unique database name, and opens the fixture's connection on a freshly created database of that
 * name. TearDown drops it again over a second connection. FirstRowValue runs one query through the
 * connection's protocol session, and ClosedPort finds a loopback port where nothing listens.
 */
#include "support/db_test_env.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>

#include "db/wire/mysql_connection.h"

namespace nota::test {

std::string FirstRowValue(TMyConnection& c, const std::string& sql, size_t column) {
    return c.ProtocolConnection()->Run([&](TMySqlSession& s) {
        s.Query(sql);
        // A row is fetched only when UseResult yields a result. FreeResult runs in every case, so
        // the session is ready for the next query.
        std::string v = "<no row>";
        if (s.UseResult() != nullptr)
            if (const std::string_view* row = s.FetchRow()) v = std::string(row[column]);
        s.FreeResult();
        return v;
    });
}

int ClosedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Binding to port 0 lets the kernel pick a free port, and getsockname reads back which one it
    // was.
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

void DbServerTest::Configure(TMyConnection& c) const {
    c.SetServer(env.Host);
    c.SetPort(env.Port);
    c.SetUsername(env.User);
    c.SetPassword(env.Password);
}

void DbServerTest::SetUp() {
    env = DbSettings::Read();
    ASSERT_TRUE(env.FromEnvironment) << kDbSettingsMissing;
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // pid, a process-wide counter and up to 20 characters of the test name make the name unique.
    // For example, pid 4242, counter 0 and test Opens give nota_t4242_0_opens once the loop
    // lowercases it and turns every non-alphanumeric character into '_'.
    database = "nota_t" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
               std::string(info->name()).substr(0, 20);
    for (char& ch : database)
        ch = std::isalnum(static_cast<unsigned char>(ch))
                 ? static_cast<char>(std::tolower(static_cast<unsigned char>(ch)))
                 : '_';
    Configure(connection);
    connection.Open();
    // DROP first, so a leftover database with the same name cannot make CREATE fail.
    connection.ExecSQL("DROP DATABASE IF EXISTS " + database);
    connection.ExecSQL("CREATE DATABASE " + database);
    connection.SetDatabase(database);
}

void DbServerTest::TearDown() {
    // Empty when SetUp stopped before naming a database: there is nothing to drop.
    if (database.empty()) return;
    // A separate connection, configured without a database.
    TMyConnection admin;
    Configure(admin);
    try {
        admin.ExecSQL("DROP DATABASE IF EXISTS " + database);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "dropping " << database << ": " << e.what();
    }
}

}  // namespace nota::test
