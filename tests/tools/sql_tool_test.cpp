// nota-sql: its options, the statement splitter, and what it prints for
// result sets, OK replies and errors against the private server.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "core/exceptions.h"
#include "support/db_test_env.h"
#include "support/fake_server.h"
#include "support/packet_bytes.h"
#include "support/pty_process.h"
#include "sql_tool.h"

namespace nota::test {
namespace {

using namespace nota::sqltool;

TEST(SqlToolOptions, ShortLongAndJoinedForms) {
    TToolOptions o =
        ParseArguments({"-h", "db.loja", "-P3307", "-u", "caixa", "-psegredo", "-D", "vendas", "-e", "SELECT 1"});
    EXPECT_EQ(o.Host, "db.loja");
    EXPECT_EQ(o.Port, 3307);
    EXPECT_EQ(o.User, "caixa");
    EXPECT_EQ(o.Password, "segredo");
    EXPECT_EQ(o.Database, "vendas");
    ASSERT_EQ(o.Statements.size(), 1u);

    o = ParseArguments(
        {"--host=h2", "--port", "33", "--user=u2", "--password=p=2", "--database", "d2", "--execute=SELECT 2"});
    EXPECT_EQ(o.Host, "h2");
    EXPECT_EQ(o.Port, 33);
    EXPECT_EQ(o.User, "u2");
    EXPECT_EQ(o.Password, "p=2");
    EXPECT_EQ(o.Database, "d2");
    EXPECT_EQ(o.Statements.at(0), "SELECT 2");

    // "-p" alone asks for the password; the next word is the database.
    o = ParseArguments({"-p", "loja"});
    EXPECT_TRUE(o.AskPassword);
    EXPECT_FALSE(o.PasswordGiven);
    EXPECT_EQ(o.Database, "loja");
    o = ParseArguments({"--password", "-psegredo"});  // the last one counts
    EXPECT_FALSE(o.AskPassword);
    EXPECT_TRUE(o.PasswordGiven);
    o = ParseArguments({"--password="});  // an empty password, given
    EXPECT_FALSE(o.AskPassword);
    EXPECT_TRUE(o.PasswordGiven);
    EXPECT_EQ(o.Password, "");

    o = ParseArguments({"--connect-timeout=3", "--read-timeout", "40"});
    EXPECT_EQ(o.ConnectTimeout, 3);
    EXPECT_EQ(o.ReadTimeout, 40);

    for (const auto& bad : std::vector<std::vector<std::string>>{{"-x"},
                                                                 {"--colour=1"},
                                                                 {"-h"},
                                                                 {"-P", "http"},
                                                                 {"--port=70000"},
                                                                 {"--read-timeout=soon"},
                                                                 {"--connect-timeout=-1"},
                                                                 {"--read-timeout"}})
        EXPECT_THROW(ParseArguments(bad), EArgumentError) << bad[0];
}

TEST(SqlToolOptions, SslOptionsSettleIntoOneMode) {
    struct Case {
        std::vector<std::string> args;
        TSslMode mode;
    };
    const Case cases[] = {
        {{}, TSslMode::Disabled},
        {{"--ssl"}, TSslMode::Required},
        {{"--ssl-ca", "ca.pem"}, TSslMode::VerifyCa},
        {{"--ssl", "--ssl-ca=ca.pem"}, TSslMode::VerifyCa},
        {{"--ssl-verify-server-cert"}, TSslMode::VerifyIdentity},
        {{"--ssl-mode=required", "--ssl-ca=ca.pem"}, TSslMode::Required},
        {{"--ssl-mode", "VERIFY_IDENTITY"}, TSslMode::VerifyIdentity},
        {{"--ssl-mode=DISABLED", "--ssl"}, TSslMode::Disabled},
        // A flag takes no value: the next word is still the database.
        {{"--ssl", "loja"}, TSslMode::Required},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseArguments(c.args).SslMode(), c.mode) << ::testing::PrintToString(c.args);
    EXPECT_EQ(ParseArguments({"--ssl", "loja"}).Database, "loja");
    EXPECT_EQ(ParseArguments({"--ssl-ca", "/etc/ca.pem"}).SslCa, "/etc/ca.pem");
    EXPECT_THROW(ParseArguments({"--ssl-mode=PREFERRED"}), EArgumentError);
    EXPECT_THROW(ParseArguments({"--ssl-ca"}), EArgumentError);
}

TEST(SqlToolSplit, SemicolonsOutsideQuotesAndComments) {
    const auto s = SplitStatements(
        "SELECT 'a;b', \"c;\\\"d\", `e;f`; -- note; here\n"
        "/* x; y */ UPDATE t SET a=1 ;# trailing; comment\n ;  ; SELECT 3");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], "SELECT 'a;b', \"c;\\\"d\", `e;f`");
    EXPECT_EQ(s[1], "/* x; y */ UPDATE t SET a=1");
    EXPECT_EQ(s[2], "SELECT 3");
    EXPECT_TRUE(SplitStatements(" ;\n; ").empty());
}

class SqlToolRun : public test::DbServerTest {
protected:
    int Run(std::vector<std::string> extra, const std::string& input = "") {
        std::vector<std::string> args = {
            "-h", env.Host, "-P", std::to_string(env.Port), "-u", env.User, "-p" + env.Password, "-D", database};
        args.insert(args.end(), extra.begin(), extra.end());
        std::istringstream in(input);
        out.str("");
        err.str("");
        return RunSqlTool(args, in, out, err);
    }
    std::ostringstream out, err;
};

TEST_F(SqlToolRun, ResultSetsOkRepliesAndErrors) {
    ASSERT_EQ(Run({"-e",
                   "CREATE TABLE t (id INT, nome VARCHAR(20), preco DECIMAL(10,2), f DOUBLE, dia DATE,"
                   " quando DATETIME, ok TINYINT(1), nota TEXT)"}),
              0)
        << err.str();
    EXPECT_EQ(out.str(), "0\n");
    ASSERT_EQ(Run({},
                  "INSERT INTO t VALUES (1, 'Ação', 12.50, 0.1, '2025-01-09', '2025-01-09 19:30:00', 1,"
                  " 'a\tb\nc\\\\d'), (2, NULL, NULL, 1e100, NULL, NULL, 0, '');\n"
                  "SELECT * FROM t ORDER BY id;"),
              0)
        << err.str();
    EXPECT_EQ(out.str(),
              "2\n"
              "id\tnome\tpreco\tf\tdia\tquando\tok\tnota\n"
              "1\tAção\t12.50\t0.1\t2025-01-09\t2025-01-09 19:30:00\t1\ta\\tb\\nc\\\\d\n"
              "2\t\\N\t\\N\t1e100\t\\N\t\\N\t0\t\n");

    EXPECT_EQ(Run({"-e", "UPDATE t SET ok=1; SELECT COUNT(*) AS n FROM nao_existe; SELECT 1"}), 1);
    EXPECT_EQ(out.str(), "2\n");  // statements run up to the error, not after it
    EXPECT_EQ(err.str().substr(0, 18), "ERROR 1146: #42S02") << err.str();
}

// Values print as the server stores them, the way the usual client prints
// them: no trip through a double, no sign lost, no byte of a binary column
// taken for text.
TEST_F(SqlToolRun, ValuesPrintAsStored) {
    ASSERT_EQ(Run({"-e",
                   "CREATE TABLE v (u BIGINT UNSIGNED, b BIT(64), d DECIMAL(30,2), f DOUBLE, t TINYINT(1),"
                   " bin BINARY(3), vb VARBINARY(8), z DATE)"}),
              0)
        << err.str();
    ASSERT_EQ(Run({"-e",
                   "INSERT INTO v VALUES (18446744073709551615, "
                   "b'1000000000000000000000000000000000000000000000000000000000000001',"
                   " '12345678901234567.89', 100000, 5, x'818D8F', x'909D41', '2025-01-09'),"
                   " (9223372036854775808, 0, 0.10, 0.30000000000000004, -1, 'abc', '', '0000-00-00'),"
                   " (1, 1, -0.5, 1e-7, 127, NULL, NULL, NULL)"}),
              0)
        << err.str();
    ASSERT_EQ(Run({"-e", "SELECT * FROM v ORDER BY u DESC"}), 0) << err.str();
    EXPECT_EQ(out.str(),
              "u\tb\td\tf\tt\tbin\tvb\tz\n"
              "18446744073709551615\t9223372036854775809\t12345678901234567.89\t100000\t5\t\x81\x8D\x8F\t\x90\x9D"
              "A\t2025-01-09\n"
              "9223372036854775808\t0\t0.10\t0.30000000000000004\t-1\tabc\t\t0000-00-00\n"
              "1\t1\t-0.50\t0.0000001\t127\t\\N\t\\N\t\\N\n");
}

// A statement may return several results (a procedure that selects twice):
// each prints in order, and an error in a later one is reported and fails
// the run after what came before it.
TEST_F(SqlToolRun, EveryResultOfAStatementAndTheErrorAfterThem) {
    // The tool splits its input at every ";", so the bodies go in here.
    connection.ExecSQL("CREATE PROCEDURE dois() BEGIN SELECT 1 AS a; SELECT 'x' AS b, 2 AS c; END");
    connection.ExecSQL("CREATE PROCEDURE falha() BEGIN SELECT 1 AS a; SELECT * FROM nao_existe; END");
    connection.ExecSQL("CREATE PROCEDURE muda() BEGIN CREATE TABLE m (i INT); INSERT INTO m VALUES (1), (2); END");

    EXPECT_EQ(Run({"-e", "CALL dois(); SELECT 3 AS d"}), 0) << err.str();
    EXPECT_EQ(out.str(), "a\n1\nb\tc\nx\t2\nd\n3\n");

    EXPECT_EQ(Run({"-e", "CALL falha(); SELECT 3 AS d"}), 1);
    EXPECT_EQ(out.str(), "a\n1\n");
    EXPECT_EQ(err.str(), "ERROR 1146: #42S02Table '" + database + ".nao_existe' doesn't exist\n");

    // A procedure without a select prints the count of its last statement.
    EXPECT_EQ(Run({"-e", "CALL muda()"}), 0) << err.str();
    EXPECT_EQ(out.str(), "2\n");
}

TEST_F(SqlToolRun, ConnectionFailures) {
    std::istringstream in;
    std::ostringstream o, e;
    EXPECT_EQ(RunSqlTool({"-h", "127.0.0.1", "-P", std::to_string(env.Port), "-u", env.User, "-pwrong"}, in, o, e), 1);
    EXPECT_EQ(e.str().substr(0, 18), "ERROR 1045: #28000");
    e.str("");
    EXPECT_EQ(RunSqlTool({"-h", "no-such-host.invalid", "-e", "SELECT 1"}, in, o, e), 1);
    EXPECT_EQ(e.str(), "ERROR 2003: Can't connect to MySQL server on 'no-such-host.invalid' (10061)\n");
    EXPECT_EQ(RunSqlTool({"--bogus"}, in, o, e), 2);
}

TEST_F(SqlToolRun, TlsLinksAndAListOfServers) {
    ASSERT_FALSE(env.Ca.empty()) << "NOTA_DB_CA is not set";
    const std::string port = std::to_string(env.Port);
    EXPECT_EQ(Run({"--ssl-mode=VERIFY_IDENTITY", "--ssl-ca", env.Ca, "-e", "SHOW SESSION STATUS LIKE 'Ssl_version'"}),
              0)
        << err.str();
    EXPECT_NE(out.str().find("\tTLSv1."), std::string::npos) << out.str();
    // The certificate names 127.0.0.1 only: by the name "localhost" it is
    // refused when names are checked, taken when only the authority is.
    std::istringstream in;
    std::ostringstream o, e;
    const std::vector<std::string> login = {"-P", port, "-u", env.User, "-p" + env.Password, "-e", "SELECT 1"};
    auto withLogin = [&](std::vector<std::string> args) {
        args.insert(args.end(), login.begin(), login.end());
        o.str("");
        e.str("");
        return RunSqlTool(args, in, o, e);
    };
    EXPECT_EQ(withLogin({"-h", "localhost", "--ssl-verify-server-cert", "--ssl-ca=" + env.Ca}), 1);
    EXPECT_EQ(e.str().substr(0, 32), "ERROR 2026: SSL connection error") << e.str();
    EXPECT_NE(e.str().find("hostname mismatch"), std::string::npos) << e.str();
    EXPECT_EQ(withLogin({"-h", "localhost", "--ssl-mode=VERIFY_CA", "--ssl-ca=" + env.Ca}), 0) << e.str();
    // The first server down: the second answers.
    EXPECT_EQ(withLogin({"-h", "127.0.0.1:1," + env.Host + ":" + port, "--ssl", "--ssl-ca", env.Ca}), 0) << e.str();
    // The account that requires TLS is refused by the server without it.
    EXPECT_EQ(RunSqlTool({"-h", env.Host, "-P", port, "-u", "nota_tls", "-p" + env.Password + "-tls", "-e", "SELECT 1"},
                         in, o, e),
              1);
    EXPECT_EQ(RunSqlTool({"-h", env.Host, "-P", port, "-u", "nota_tls", "-p" + env.Password + "-tls", "--ssl", "-e",
                          "SELECT CURRENT_USER()"},
                         in, o, e),
              0)
        << e.str();
}

// A server that accepts the connection and then says nothing: the time-outs
// end the wait with a lost connection whose detail is the receive time-out
// (the scripted server itself would only hang up after ten seconds).
TEST(SqlToolTimeouts, SilentServerEndsTheWait) {
    using namespace nota::test;
    for (const bool duringLogin : {true, false}) {
        TFakeServer server;
        if (!duringLogin) {
            server.Send(Packet(0, Greeting()));
            server.ReceivePacket();
            server.Send(Packet(2, Ok()));
            server.ReceivePacket();  // the statement, never answered
        }
        server.Start();
        std::istringstream in;
        std::ostringstream o, e;
        const std::string option = duringLogin ? "--connect-timeout=1" : "--read-timeout=1";
        EXPECT_EQ(
            RunSqlTool({"-h", "127.0.0.1", "-P", std::to_string(server.Port()), "-u", "u", option, "-e", "SELECT 1"},
                       in, o, e),
            1);
        EXPECT_EQ(e.str().substr(0, 56), "ERROR 2013: Lost connection to MySQL server during query") << e.str();
        EXPECT_NE(e.str().find("Socket error on read"), std::string::npos) << e.str();
    }
}

// The password without the command line, where every local user reads
// it in /proc/PID/cmdline: "-p" or "--password" alone asks on the terminal
// with echo off, and MYSQL_PWD is read as the usual client reads it.
class SqlToolPassword : public test::DbServerTest {
protected:
    std::vector<std::string> Args(std::vector<std::string> extra) {
        std::vector<std::string> args = {NOTA_SQL_TOOL,
                                         "-h",
                                         env.Host,
                                         "-P",
                                         std::to_string(env.Port),
                                         "-u",
                                         env.User,
                                         "-e",
                                         "SELECT 'logged in' AS r"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
};

TEST_F(SqlToolPassword, AskedOnTheTerminalWithoutEcho) {
    for (const char* option : {"-p", "--password"}) {
        SCOPED_TRACE(option);
        test::TPtyProcess tool(Args({option}));
        ASSERT_TRUE(tool.WaitFor("Enter password: ")) << tool.Output();
        EXPECT_FALSE(tool.Echoes()) << "the typed password would show";
        EXPECT_EQ(tool.CommandLine().find(env.Password), std::string::npos) << tool.CommandLine();
        tool.Type(env.Password + "\n");
        EXPECT_EQ(tool.Wait(), 0) << tool.Output();
        EXPECT_NE(tool.Output().find("logged in"), std::string::npos) << tool.Output();
        EXPECT_EQ(tool.Output().find(env.Password), std::string::npos) << "echoed: " << tool.Output();
        EXPECT_TRUE(tool.Echoes()) << "the terminal's echo was not given back";
    }
}

TEST_F(SqlToolPassword, FromTheEnvironmentOrHiddenFromTheCommandLine) {
    {
        test::TPtyProcess tool(Args({"-e", "SELECT SLEEP(1)"}), {"MYSQL_PWD=" + env.Password});
        EXPECT_TRUE(tool.WaitFor("logged in")) << tool.Output();
        EXPECT_EQ(tool.CommandLine().find(env.Password), std::string::npos) << tool.CommandLine();
        EXPECT_EQ(tool.Wait(), 0) << tool.Output();
        EXPECT_NE(tool.Output().find("logged in"), std::string::npos) << tool.Output();
    }
    {
        // A wrong MYSQL_PWD is really used: the login fails.
        test::TPtyProcess tool(Args({}), {"MYSQL_PWD=" + env.Password + "x"});
        EXPECT_EQ(tool.Wait(), 1) << tool.Output();
        EXPECT_NE(tool.Output().find("ERROR 1045"), std::string::npos) << tool.Output();
    }
    {
        // Given with -p on the command line, the password leaves the
        // process's arguments as soon as the tool has it.
        test::TPtyProcess tool(Args({"-p" + env.Password, "-e", "SELECT SLEEP(1)"}));
        EXPECT_TRUE(tool.WaitFor("logged in")) << tool.Output();
        EXPECT_EQ(tool.CommandLine().find(env.Password), std::string::npos) << tool.CommandLine();
        EXPECT_EQ(tool.Wait(), 0) << tool.Output();
    }
}

// Asked for a password with no terminal to ask on (a script under cron):
// a clear error, no login with an empty password.
TEST_F(SqlToolPassword, NoTerminalToAskOnIsAnError) {
    const std::string command = "setsid -w " + std::string(NOTA_SQL_TOOL) + " -h " + env.Host + " -P " +
                                std::to_string(env.Port) + " -u " + env.User + " -p -e 'SELECT 1' 2>&1 </dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    std::string output;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    const int status = ::pclose(p);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << output;
    EXPECT_NE(output.find("no terminal to ask for the password on"), std::string::npos) << output;
}

}  // namespace
}  // namespace nota::test
