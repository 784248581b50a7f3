// nota-sql: its options, the statement splitter, and what it prints for
// result sets, OK replies and errors against the private server.
#include <gtest/gtest.h>

#include <sstream>

#include "core/exceptions.h"
#include "support/db_test_env.h"
#include "sql_tool.h"

namespace nota::test {
namespace {

using namespace nota::sqltool;

TEST(SqlToolOptions, ShortLongAndJoinedForms) {
    TToolOptions o = ParseArguments({"-h", "db.loja", "-P3307", "-u", "caixa", "-psegredo", "-D", "vendas", "-e",
                                     "SELECT 1"});
    EXPECT_EQ(o.Host, "db.loja");
    EXPECT_EQ(o.Port, 3307);
    EXPECT_EQ(o.User, "caixa");
    EXPECT_EQ(o.Password, "segredo");
    EXPECT_EQ(o.Database, "vendas");
    ASSERT_EQ(o.Statements.size(), 1u);

    o = ParseArguments({"--host=h2", "--port", "33", "--user=u2", "--password=p=2", "--database", "d2",
                        "--execute=SELECT 2"});
    EXPECT_EQ(o.Host, "h2");
    EXPECT_EQ(o.Port, 33);
    EXPECT_EQ(o.User, "u2");
    EXPECT_EQ(o.Password, "p=2");
    EXPECT_EQ(o.Database, "d2");
    EXPECT_EQ(o.Statements.at(0), "SELECT 2");

    // "-p" alone is an empty password; the next word is the database.
    o = ParseArguments({"-p", "loja"});
    EXPECT_EQ(o.Password, "");
    EXPECT_EQ(o.Database, "loja");

    for (const auto& bad : std::vector<std::vector<std::string>>{{"-x"}, {"--colour=1"}, {"-h"}, {"-P", "http"}, {"--port=70000"}})
        EXPECT_THROW(ParseArguments(bad), EArgumentError) << bad[0];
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
        std::vector<std::string> args = {"-h", env.Host, "-P", std::to_string(env.Port), "-u", env.User,
                                         "-p" + env.Password, "-D", database};
        args.insert(args.end(), extra.begin(), extra.end());
        std::istringstream in(input);
        out.str("");
        err.str("");
        return RunSqlTool(args, in, out, err);
    }
    std::ostringstream out, err;
};

TEST_F(SqlToolRun, ResultSetsOkRepliesAndErrors) {
    ASSERT_EQ(Run({"-e", "CREATE TABLE t (id INT, nome VARCHAR(20), preco DECIMAL(10,2), f DOUBLE, dia DATE,"
                         " quando DATETIME, ok TINYINT(1), nota TEXT)"}),
              0)
        << err.str();
    EXPECT_EQ(out.str(), "0\n");
    ASSERT_EQ(Run({}, "INSERT INTO t VALUES (1, 'Ação', 12.50, 0.1, '2025-01-09', '2025-01-09 19:30:00', 1,"
                      " 'a\tb\nc\\\\d'), (2, NULL, NULL, 1e100, NULL, NULL, 0, '');\n"
                      "SELECT * FROM t ORDER BY id;"),
              0)
        << err.str();
    EXPECT_EQ(out.str(),
              "2\n"
              "id\tnome\tpreco\tf\tdia\tquando\tok\tnota\n"
              "1\tAção\t12.5\t0.1\t2025-01-09\t2025-01-09 19:30:00\t1\ta\\tb\\nc\\\\d\n"
              "2\t\\N\t\\N\t1e+100\t\\N\t\\N\t0\t\n");

    EXPECT_EQ(Run({"-e", "UPDATE t SET ok=1; SELECT COUNT(*) AS n FROM nao_existe; SELECT 1"}), 1);
    EXPECT_EQ(out.str(), "2\n");  // statements run up to the error, not after it
    EXPECT_EQ(err.str().substr(0, 18), "ERROR 1146: #42S02") << err.str();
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

}  // namespace
}  // namespace nota::test
