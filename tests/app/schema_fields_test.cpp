// The retail schema against the datasets' field declarations, on the real
// server: the DDL and the declarations must not drift apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/schema_fields.h"
#include "core/text.h"
#include "schema_check.h"
#include "sql_cli.h"

namespace nota::test {
namespace {

using schema::DatasetDecl;
using schema::FieldDecl;
using schema::FieldKind;
using schema::FieldOrigin;

// Ends every line with a newline, so that problem lists print one per line in failure messages.
std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Runs every schema/*.sql file, in name order, on the client's database.
void LoadSchema(const SqlCli& cli) {
    std::vector<std::filesystem::path> files;
    // directory_iterator yields entries in no set order, hence the sort below.
    for (const auto& entry : std::filesystem::directory_iterator(SourceDir() + "/schema")) {
        if (entry.path().extension() == ".sql") files.push_back(entry.path());
    }
    // Sorting the paths gives file-name order, so a later file can rely on tables made by an
    // earlier one.
    std::sort(files.begin(), files.end());
    // A fatal assertion here only returns from LoadSchema; the caller wraps the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        // Binary mode passes the file's bytes unchanged, including Windows-1252 text, and each
        // file goes to the server in one Execute call.
        std::ifstream in(f, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        cli.Execute(text.str());
    }
}

// One schema database per process, made by the first test that needs it.
// (Not in SetUpTestSuite: gtest turns a failure there into skipped tests.)
class RetailSchemaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // db_ and columns_ are static, so the schema loads once for all tests in the suite. If
        // loading fails, columns_ stays empty, and this test and every later one fail on the
        // emptiness assertion below.
        if (!db_) {
            db_ = std::make_unique<ScratchDatabase>("schema");
            ASSERT_NO_FATAL_FAILURE(LoadSchema(db_->Cli()));
            columns_ = ReadColumns(db_->Cli());
        }
        ASSERT_FALSE(columns_.empty()) << "the schema did not load";
    }
    // Drops the scratch database after the suite's last test; columns_ is left as it is.
    static void TearDownTestSuite() { db_.reset(); }

    static inline std::unique_ptr<ScratchDatabase> db_;
    static inline std::vector<ColumnInfo> columns_;
};

TEST_F(RetailSchemaTest, EveryDeclaredFieldFindsAColumnThatReadsAsItsType) {
    const std::vector<std::string> problems = CheckDeclarations(schema::AllDatasets(), columns_);
    EXPECT_TRUE(problems.empty()) << Join(problems);
}

TEST_F(RetailSchemaTest, HoldsTheFourteenTablesAndOnlyTheColumnsSomeoneReads) {
    std::vector<std::string> tables;
    for (const Row& r : db_->Cli().Query("SELECT TABLE_NAME, TABLE_COLLATION FROM information_schema.TABLES"
                                         " WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME")) {
        tables.push_back(r.at(0));
        // Each table's collation must belong to latin1, so that the Windows-1252 bytes round-trip.
        EXPECT_TRUE(r.at(1).starts_with("latin1_")) << r.at(0) << " is " << r.at(1);
    }
    EXPECT_EQ(tables, (std::vector<std::string>{"caixa", "cancelnota", "cliente", "configuracao", "fornecedor", "grupo",
                                                "itenssaida", "log", "permissoes", "produto", "receber", "saida",
                                                "setup_i", "subgrupo"}));
    // Written by direct statements or filtered on, never declared as fields.
    EXPECT_EQ(UndeclaredColumns(schema::AllDatasets(), columns_),
              (std::vector<std::string>{"produto.Ativo", "saida.cancelado"}));
}

TEST_F(RetailSchemaTest, TextSurvivesAtTheWidthsTheModuleNeeds) {
    // Windows-1252 bytes, the euro sign (0x80) and the apostrophe included,
    // at the full width of each column.
    const AnsiString name = Ansi("JOÃO D'ÁVILA € ÇÉÜ");
    // Repeats the phrase and cuts it to exactly 100 bytes. The cut may fall mid-word, which is
    // fine, since only the full width matters.
    AnsiString product;
    while (product.size() < 100) product += Ansi("CALÇA D'ÁGUA ");
    product.resize(100);
    const SqlCli cli = db_->Cli();
    // The database is shared across the suite, so the key checks below expect saida and itenssaida
    // to be empty when these rows go in.
    cli.Execute("INSERT INTO saida (Cliente, cancelado, tipopagamento) VALUES (" + QuotedStr(name) +
                ", 'S', 'CANCELADO');"
                "INSERT INTO itenssaida (Produto) VALUES (" +
                QuotedStr(product) +
                ");"
                "INSERT INTO produto (Descricao) VALUES (" +
                QuotedStr(product) + ");");
    EXPECT_EQ(cli.Scalar("SELECT Cliente FROM saida"), name);
    EXPECT_EQ(cli.Scalar("SELECT Produto FROM itenssaida"), product);
    EXPECT_EQ(cli.Scalar("SELECT Descricao FROM produto"), product);
    EXPECT_EQ(cli.Scalar("SELECT cancelado FROM saida"), "S");
    // Ativo is left out of the insert, so its value comes from the column's default.
    EXPECT_EQ(cli.Scalar("SELECT Ativo FROM produto"), "S") << "a product added without Ativo stays active";
    // The auto-increment keys number the rows.
    EXPECT_EQ(cli.Scalar("SELECT Codigonota FROM saida"), "1");
    EXPECT_EQ(cli.Scalar("SELECT Contador FROM itenssaida"), "1");
}

// The checker itself, on a small table that drifts in every way it must see.
TEST(SchemaCheckTest, ReportsEachKindOfDrift) {
    ScratchDatabase db("schemacheck");
    const SqlCli cli = db.Cli();
    // Each column is built to trigger one kind of drift or one correct match. The table's charset
    // is latin1, but Nome overrides it with utf8mb4.
    cli.Execute(
        "CREATE TABLE venda ("
        " Numero INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
        " Cliente VARCHAR(20), Qt INT, Obs BLOB, Data DATETIME,"
        " Nome VARCHAR(30) CHARACTER SET utf8mb4, Ativo TINYINT(1), Total DOUBLE,"
        " Valor DECIMAL(10,2), Carta SMALLINT UNSIGNED, Nota MEDIUMTEXT, Sobra INT"
        ") DEFAULT CHARSET=latin1;");

    auto field = [](std::string_view name, FieldKind kind, int size = 0, bool autoinc = false,
                    FieldOrigin origin = FieldOrigin::Column) {
        // The fifth member is left value-initialised; none of the checks here read it.
        return FieldDecl{name, kind, size, autoinc, {}, origin};
    };
    const FieldDecl fields[] = {
        field("Numero", FieldKind::Integer, 0, true),
        field("cliente", FieldKind::String, 30),
        field("Qt", FieldKind::Smallint),
        field("Obs", FieldKind::Memo),
        field("Data", FieldKind::Date),
        field("Nome", FieldKind::String, 30),
        field("Ativo", FieldKind::Integer),
        field("Falta", FieldKind::Float),
        field("Total", FieldKind::Currency, 0, false, FieldOrigin::Calculated),
        // These match and must not be reported.
        field("Valor", FieldKind::Currency),
        field("Carta", FieldKind::Word),
        field("NOTA", FieldKind::Memo),
        field("Soma", FieldKind::Float, 0, false, FieldOrigin::Expression),
    };
    const DatasetDecl venda{"Teste", "Venda", "venda", fields};
    const FieldDecl ghost_fields[] = {field("x", FieldKind::Integer)};
    // Points at a table that does not exist, to produce the missing-table line.
    const DatasetDecl ghost{"Teste", "Fantasma", "nada", ghost_fields};
    const DatasetDecl* datasets[] = {&venda, &ghost};

    const std::vector<ColumnInfo> columns = ReadColumns(cli);
    const std::vector<std::string> problems = CheckDeclarations(datasets, columns);
    // Each entry must match a problem that starts with the field path and contains the phrase.
    // Numero yields only its type line, because its column is an auto-increment primary key.
    const struct {
        const char* field;
        const char* says;
    } expected[] = {
        {"Teste.Venda.Numero", "reads as largeint"},
        {"Teste.Venda.cliente", "declared width 30, column holds 20"},
        {"Teste.Venda.Qt", "declared smallint, column int(11) reads as integer"},
        {"Teste.Venda.Obs", "reads as blob"},
        {"Teste.Venda.Data", "declared date, column datetime reads as datetime"},
        {"Teste.Venda.Nome", "character set utf8mb4"},
        {"Teste.Venda.Ativo", "reads as boolean"},
        {"Teste.Venda.Falta", "no column"},
        {"Teste.Venda.Total", "calculated field has the name of a column"},
        {"Teste.Fantasma.", "table nada does not exist"},
    };
    for (const auto& e : expected) {
        const bool found = std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
            return p.starts_with(e.field) && p.find(e.says) != std::string::npos;
        });
        EXPECT_TRUE(found) << e.field << ": " << e.says << "\nreported:\n" << Join(problems);
    }
    // Equal counts mean no extra lines were reported, for example none for Valor, Carta, NOTA or
    // Soma.
    EXPECT_EQ(problems.size(), std::size(expected)) << Join(problems);
    // Total is listed because a calculated field does not declare a column. The order follows the
    // DDL column order.
    EXPECT_EQ(UndeclaredColumns(datasets, columns), (std::vector<std::string>{"venda.Total", "venda.Sobra"}));
}

TEST(SchemaFieldsTest, LooksUpDatasetsAndFieldsAsTheDatasetsBind) {
    ASSERT_EQ(schema::FindDataset("CancelamentoNota", "MySaida"), &schema::kMySaida);
    // Two datasets share the component name tbConfiguracao; the owner tells them apart.
    EXPECT_EQ(schema::FindDataset("DM", "tbConfiguracao"), &schema::kTbConfiguracao);
    EXPECT_EQ(schema::FindDataset("RptVendaA4", "tbConfiguracao"), &schema::kRptTbConfiguracao);
    EXPECT_EQ(schema::FindDataset("DM", "MySaida"), nullptr);
    EXPECT_EQ(schema::FindField(schema::kTbConfiguracao, "Numero"), nullptr);
    ASSERT_NE(schema::FindField(schema::kRptTbConfiguracao, "Numero"), nullptr);
    // The upper-case name finds the declared key field.
    const FieldDecl* key = schema::FindField(schema::kMySaida, "CODIGONOTA");
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->auto_increment);
}

}  // namespace
}  // namespace nota::test
