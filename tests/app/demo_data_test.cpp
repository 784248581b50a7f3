// The demo store: the generator is deterministic, and the loader builds a
// database whose sales add up.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/text.h"
#include "sql_cli.h"

namespace nota::test {
namespace {

// Runs the generator script with the given options and returns its standard output. A non-zero
// exit is recorded as a failure, but the output is still returned so the caller can compare it.
std::string Generate(const std::string& args) {
    const RunResult r = RunCommand("python3 " + ShellQuote(SourceDir() + "/scripts/gen-demo-data.py") + " " + args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// Starts from the SQL client's environment and adds NOTA_DB_NAME and DEMO_SALES, which pick the
// target database and the number of sales. The result is returned unchecked so a test can inspect
// a refused run.
RunResult LoadDemo(const std::string& database, const std::string& sales) {
    std::map<std::string, std::string> env = SqlCli().Environment();
    env["NOTA_DB_NAME"] = database;
    env["DEMO_SALES"] = sales;
    return RunCommand("bash " + ShellQuote(SourceDir() + "/scripts/load-demo.sh"), {}, env);
}

TEST(DemoDataTest, SameOptionsGiveTheSameBytes) {
    const std::string first = Generate("--sales 200");
    const std::string again = Generate("--sales 200");
    // The size floor keeps two empty or truncated outputs from passing as identical.
    ASSERT_GT(first.size(), 10000u);
    EXPECT_TRUE(first == again) << "two runs with the same options differ";
    // A third run with only the seed changed must give different bytes, which shows the seed
    // reaches the output.
    EXPECT_FALSE(first == Generate("--sales 200 --seed 2")) << "the seed changes nothing";
}

// One demo database per process, loaded by the first test that needs it.
// (Not in SetUpTestSuite: gtest turns a failure there into skipped tests.)
class DemoStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // db_ is static, so only the first test that runs creates and loads the database. Later
        // tests reuse it and its recorded outcome.
        if (!db_) {
            db_ = std::make_unique<ScratchDatabase>("demo");
            const RunResult r = LoadDemo(db_->name(), "300");
            // The outcome and the loader's output are kept, so later tests fail with the same text
            // instead of loading again.
            loaded_ = r.status == 0;
            load_output_ = r.out + r.err;
        }
        // Asserted on every SetUp, so a failed load fails each test rather than skipping it.
        ASSERT_TRUE(loaded_) << load_output_;
    }
    // Drops the shared database once, after the last test of the suite.
    static void TearDownTestSuite() { db_.reset(); }

    static inline std::unique_ptr<ScratchDatabase> db_;
    static inline bool loaded_ = false;
    static inline std::string load_output_;
};

TEST_F(DemoStoreTest, HasAStoreWithEveryKindOfSale) {
    const SqlCli cli = db_->Cli();
    // 300 is the sale count SetUp passes to LoadDemo.
    EXPECT_EQ(cli.Count("SELECT COUNT(*) FROM saida"), 300);
    EXPECT_EQ(cli.Count("SELECT COUNT(*) FROM configuracao"), 1);
    // Each entry is a lower bound with its own label. A kind of row the generator stops producing
    // then fails under its own name.
    const struct {
        const char* what;
        const char* sql;
        long long at_least;
    } present[] = {
        {"products", "SELECT COUNT(*) FROM produto", 200},
        {"customers", "SELECT COUNT(*) FROM cliente", 200},
        {"items", "SELECT COUNT(*) FROM itenssaida", 300},
        {"installment sales",
         "SELECT COUNT(*) FROM (SELECT CodigoNota FROM receber GROUP BY CodigoNota"
         " HAVING COUNT(*) > 1) s",
         1},
        {"cash-book entries", "SELECT COUNT(*) FROM caixa", 1},
        {"cancelled sales", "SELECT COUNT(*) FROM saida WHERE tipopagamento = 'CANCELADO'", 1},
        {"their items in cancelnota", "SELECT COUNT(*) FROM cancelnota", 1},
        {"sales with an NFC-e", "SELECT COUNT(*) FROM saida WHERE nfce IS NOT NULL", 1},
        {"sales the module can find",
         "SELECT COUNT(*) FROM saida WHERE ((nfce is null) or (nfce =\"\"))"
         " AND tipopagamento <> 'CANCELADO'",
         150},
        {"cash sales spelt without the accent",
         "SELECT COUNT(*) FROM saida WHERE BINARY tipopagamento = 'VENDA A VISTA'", 1},
        {"customer names with an apostrophe", "SELECT COUNT(*) FROM saida WHERE Cliente LIKE '%''%'", 1},
    };
    // Each query is checked on its own, so one missing kind does not hide the others.
    for (const auto& p : present) {
        EXPECT_GE(cli.Count(p.sql), p.at_least) << p.what;
    }
}

TEST_F(DemoStoreTest, SalesAddUp) {
    const SqlCli cli = db_->Cli();
    // Each query counts the sales that break one rule.
    const struct {
        const char* rule;
        // The LEFT JOINs with IS NULL or COALESCE keep a sale that has no items, installments or
        // cash-book rows in the result, so it counts as breaking the rule instead of dropping out
        // of the join. <=> is null-safe, so a NULL nfce on both sides counts as matching.
        const char* sql;
    } rules[] = {
        {"the items of a sale add up to its Total",
         "SELECT COUNT(*) FROM saida s LEFT JOIN (SELECT Codigonota, SUM(Qt * Preco) t FROM itenssaida"
         " GROUP BY Codigonota) i ON i.Codigonota = s.Codigonota"
         " WHERE s.tipopagamento <> 'CANCELADO' AND (i.t IS NULL OR ABS(i.t - s.Total) > 0.004)"},
        {"installments plus cash-book credits add up to the Total",
         "SELECT COUNT(*) FROM saida s"
         " LEFT JOIN (SELECT CodigoNota, SUM(Valor) v FROM receber GROUP BY CodigoNota) r"
         " ON r.CodigoNota = s.Codigonota"
         " LEFT JOIN (SELECT CodigoNota, SUM(Credito) c FROM caixa GROUP BY CodigoNota) c"
         " ON c.CodigoNota = s.Codigonota"
         " WHERE s.tipopagamento <> 'CANCELADO'"
         " AND ABS(COALESCE(r.v, 0) + COALESCE(c.c, 0) - s.Total) > 0.004"},
        {"a cancelled sale keeps no items, installments or cash-book entries",
         "SELECT COUNT(*) FROM saida s WHERE s.tipopagamento = 'CANCELADO' AND ("
         " EXISTS (SELECT 1 FROM itenssaida i WHERE i.Codigonota = s.Codigonota) OR"
         " EXISTS (SELECT 1 FROM receber r WHERE r.CodigoNota = s.Codigonota) OR"
         " EXISTS (SELECT 1 FROM caixa c WHERE c.CodigoNota = s.Codigonota))"},
        {"a cancelled sale has its notice status",
         "SELECT COUNT(*) FROM saida WHERE tipopagamento = 'CANCELADO' AND cancelado IS NULL"},
        {"the dependants of a sale carry its nfce",
         "SELECT COUNT(*) FROM saida s WHERE"
         " EXISTS (SELECT 1 FROM itenssaida i WHERE i.Codigonota = s.Codigonota AND NOT i.nfce <=> s.nfce) OR"
         " EXISTS (SELECT 1 FROM receber r WHERE r.CodigoNota = s.Codigonota AND NOT r.nfce <=> s.nfce) OR"
         " EXISTS (SELECT 1 FROM caixa c WHERE c.CodigoNota = s.Codigonota AND NOT c.nfce <=> s.nfce)"},
        {"every item names a product that exists",
         "SELECT COUNT(*) FROM itenssaida i WHERE NOT EXISTS"
         " (SELECT 1 FROM produto p WHERE p.CodigoProduto = i.Codigoproduto)"},
    };
    // Every query counts rows that break its rule, so 0 means the rule holds. Totals are compared
    // with a tolerance of 0.004: items summing to 146.899 against a Total of 146.90 differ by
    // 0.001 and pass.
    for (const auto& r : rules) {
        EXPECT_EQ(cli.Count(r.sql), 0) << r.rule;
    }
}

TEST_F(DemoStoreTest, AccentsAreSingleWindows1252Bytes) {
    const SqlCli cli = db_->Cli();
    bool accented_cash_sale = false;
    // BINARY makes DISTINCT compare raw bytes, so spellings that differ only in accent or case
    // come back as separate rows.
    for (const Row& r : cli.Query("SELECT DISTINCT BINARY tipopagamento FROM saida")) {
        // Ansi gives the Windows-1252 bytes of the text, which is what the message below expects
        // the stored value to be.
        if (r.at(0) == Ansi("VENDA À VISTA")) accented_cash_sale = true;
    }
    EXPECT_TRUE(accented_cash_sale) << "no sale reads back as VENDA À VISTA in Windows-1252";
    // Text encoded twice (UTF-8 bytes stored as latin1) shows as 0xC2/0xC3
    // followed by a byte of 0x80..0xBF, which no Portuguese text contains.
    EXPECT_EQ(cli.Count("SELECT COUNT(*) FROM cliente WHERE HEX(Nome) REGEXP '^(..)*C[23][89AB]'"), 0);
    // The "^(..)*" prefix consumes whole hex pairs, so the match starts on a byte boundary.
    // Without it, the hex "4C3A" would match C3 across two bytes.
    EXPECT_EQ(cli.Count("SELECT COUNT(*) FROM produto WHERE HEX(Descricao) REGEXP '^(..)*C[23][89AB]'"), 0);
    // Hex pairs starting with C or D are bytes 0xC0..0xDF, mostly Windows-1252 accented capitals.
    // Requiring at least one stops the zero counts above from passing on a store with no accents
    // at all.
    EXPECT_GT(cli.Count("SELECT COUNT(*) FROM cliente WHERE HEX(Nome) REGEXP '^(..)*[CD][0-9A-F]'"), 0)
        << "no accented customer name";
}

// The name contains a backquote and a DROP statement. The loader must exit with status 2 and name
// NOTA_DB_NAME on stderr.
TEST(DemoLoaderTest, RefusesADatabaseNameThatIsNotAPlainIdentifier) {
    const RunResult r = LoadDemo("x`; DROP DATABASE mysql; --", "10");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("NOTA_DB_NAME"), std::string::npos) << r.err;
    // The mysql schema still existing shows that the embedded statement never ran.
    EXPECT_EQ(SqlCli().Count("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = 'mysql'"), 1);
}

}  // namespace
}  // namespace nota::test
