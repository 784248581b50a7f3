// The statements that write a row back, against the server: their exact
// text, the key rules, the row-count check, the insert id, hand-written
// statements and the detail row that leaves its master.
#include <gtest/gtest.h>

#include "db/dataset/data_source.h"
#include "db/dataset/field_classes.h"
#include "db/dataset/my_datasource.h"
#include "my_dataset_test_support.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

using MyUpdateTest = MyDataSetTest;

// The update lists only the changed column and matches the row by its primary key. The delete is
// matched the same way. RowsAffected reports the server's count.
TEST_F(MyUpdateTest, SaidaRowUpdateAndDeleteTexts) {
    MakeSaida();
    auto q = Query("select * from saida where Codigonota = 12", "MySaida");
    q->Open();
    sent.clear();
    q->Edit();
    q->FieldByName("tipopagamento").SetAsString("CANCELADO");
    q->Post();
    ASSERT_EQ(sent.size(), 1u);
    // Only tipopagamento was changed, so it is the only column in SET.
    EXPECT_EQ(sent[0], "UPDATE saida\r\nSET\r\n  tipopagamento = 'CANCELADO'\r\nWHERE\r\n  Codigonota = 12");
    EXPECT_EQ(q->RowsAffected(), 1);
    EXPECT_EQ(Scalar("select tipopagamento from saida where Codigonota = 12"), "CANCELADO");
    EXPECT_EQ(Scalar("select Cliente from saida where Codigonota = 12"), "BRUNO") << "other columns untouched";

    // Deletes row 12, which is still current after the post.
    q->Delete();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "DELETE FROM saida\r\nWHERE\r\n  Codigonota = 12");
    EXPECT_EQ(Scalar("select count(*) from saida where Codigonota = 12"), "0");
    EXPECT_EQ(Scalar("select count(*) from saida"), "2");
}

// The update names the table as the statement spells it, with any alias dropped. An aliased column
// is written under the underlying column's name.
TEST_F(MyUpdateTest, TheTableAsTheStatementNamesItAndTheUnderlyingColumns) {
    MakeSaida();
    struct Case {
        const char* sql;
        const char* field;  // the field written
        const char* update;
    };
    const Case cases[] = {
        {"SELECT * FROM SAIDA WHERE Codigonota = 11", "Total",
         "UPDATE SAIDA\r\nSET\r\n  Total = 99\r\nWHERE\r\n  Codigonota = 11"},
        {"select s.Codigonota as numero, s.Total as valor from saida s where s.Codigonota = 11", "valor",
         "UPDATE saida\r\nSET\r\n  Total = 99\r\nWHERE\r\n  Codigonota = 11"},
    };
    for (const auto& c : cases) {
        auto q = Query(c.sql);
        q->Open();
        sent.clear();
        q->Edit();
        q->FieldByName(c.field).SetAsFloat(99);
        q->Post();
        ASSERT_EQ(sent.size(), 1u) << c.sql;
        EXPECT_EQ(sent[0], c.update) << c.sql;
        // Total goes back to 10.5, so each case starts from the same row.
        Exec("UPDATE saida SET Total = 10.5 WHERE Codigonota = 11");
    }
}

// Setting a field to its current value marks the record Modified. Post compares old and new
// values, sends nothing, and still returns the dataset to browse.
TEST_F(MyUpdateTest, UnchangedPostSendsNothing) {
    MakeSaida();
    auto q = Query("select * from saida");
    q->Open();
    sent.clear();
    q->Edit();
    q->FieldByName("Cliente").SetAsString("ANA");  // the same value
    EXPECT_TRUE(q->Modified());
    q->Post();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(q->State(), dsBrowse);
}

TEST_F(MyUpdateTest, RowChangedOrDeletedByAnotherClientIsReported) {
    MakeSaida();
    auto q = Query("select * from saida order by Codigonota", "MySaida");
    q->Open();
    // The row is removed through Exec, outside this query, so the query still holds it.
    Exec("DELETE FROM saida WHERE Codigonota = 11");

    // With StrictUpdate on, a statement that matches no row is an error.
    EXPECT_EQ(ErrorOf([&] { q->Delete(); }), "Update failed. Found 0 records");
    EXPECT_EQ(q->RecordCount(), 3) << "the row stays in the dataset";
    EXPECT_EQ(q->FieldByName("Codigonota").AsInteger(), 11);

    q->Edit();
    q->FieldByName("Cliente").SetAsString("OUTRA");
    EXPECT_EQ(ErrorOf([&] { q->Post(); }), "Update failed. Found 0 records");
    // The failed post leaves the dataset in edit with the new value still in the buffer.
    EXPECT_EQ(q->State(), dsEdit) << "the edit is still pending";
    EXPECT_EQ(q->FieldByName("Cliente").AsString(), "OUTRA");
    // Cancel brings back the value read at open.
    q->Cancel();
    EXPECT_EQ(q->FieldByName("Cliente").AsString(), "ANA");

    // Without StrictUpdate the count is not checked.
    q->Options.StrictUpdate = false;
    // The server deletes nothing, but with the check off the row is dropped locally: 3 becomes 2.
    q->Delete();
    EXPECT_EQ(q->RecordCount(), 2);
}

TEST_F(MyUpdateTest, RowAnotherClientAlreadyChangedTheSameWayStillPosts) {
    MakeSaida();
    // The query reads CARTAO here, so setting CANCELADO below is a change from its point of view.
    auto q = Query("select * from saida where Codigonota = 12");
    q->Open();
    Exec("UPDATE saida SET tipopagamento = 'CANCELADO' WHERE Codigonota = 12");
    q->Edit();
    q->FieldByName("tipopagamento").SetAsString("CANCELADO");
    q->Post();  // the row matched though nothing changed: the count is 1
    EXPECT_EQ(q->RowsAffected(), 1);
    EXPECT_EQ(q->State(), dsBrowse);
}

// A duplicate value in the UNIQUE column fails on the server. EMyError carries the server's code,
// the edit stays pending, and the stored row is unchanged.
TEST_F(MyUpdateTest, ServerErrorKeepsTheEdit) {
    Exec("CREATE TABLE u (id INT AUTO_INCREMENT PRIMARY KEY, code VARCHAR(5) UNIQUE)");
    Exec("INSERT INTO u (code) VALUES ('a'), ('b')");
    auto q = Query("select * from u order by id");
    q->Open();
    q->Edit();
    q->FieldByName("code").SetAsString("b");
    try {
        q->Post();
        FAIL();
    } catch (const EMyError& e) {
        EXPECT_EQ(e.ErrorCode(), 1062);
    }
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(Scalar("select code from u where id = 1"), "a");
}

// Without a key the WHERE clause lists the row's columns, leaving out the TEXT column. A NULL is
// matched with IS NULL and a quote is escaped in the literal. Two identical rows make the count 2,
// and the count is refused.
TEST_F(MyUpdateTest, TableWithoutKeysIsMatchedByEveryPlainColumn) {
    Exec("CREATE TABLE livre (nome VARCHAR(20), valor DOUBLE, dia DATE, obs TEXT)");
    Exec(
        "INSERT INTO livre VALUES ('O''Brien', 1.5, NULL, 'nota longa'), ('dup', 2, '2025-01-09', NULL),"
        " ('dup', 2, '2025-01-09', NULL)");
    auto q = Query("select * from livre");
    q->Open();
    sent.clear();
    q->Edit();
    q->FieldByName("valor").SetAsFloat(3);
    q->Post();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0],
              "UPDATE livre\r\nSET\r\n  valor = 3\r\nWHERE\r\n  nome = 'O\\'Brien' AND valor = 1.5 AND dia IS NULL");
    EXPECT_EQ(Scalar("select valor from livre where nome = 'O''Brien'"), "3");

    // Two equal rows: the statement matches both. The count is refused and
    // neither row has changed.
    q->Next();
    q->Edit();
    q->FieldByName("valor").SetAsFloat(7);
    EXPECT_EQ(ErrorOf([&] { q->Post(); }), "Update failed. Found 2 records");
    EXPECT_EQ(Scalar("select count(*) from livre where valor = 7"), "0");
    q->Cancel();
    // The delete matches both equal rows as well, and is refused the same way. The table keeps all
    // 3 rows.
    EXPECT_EQ(ErrorOf([&] { q->Delete(); }), "Update failed. Found 2 records");
    EXPECT_EQ(Scalar("select count(*) from livre"), "3");
}

// The session decides how literals are read: with NO_BACKSLASH_ESCAPES a
// backslash is an ordinary character, so "\\'" would end the literal (and
// let the rest become statement text) and a doubled backslash would be
// stored twice. Written values, and old values that find a keyless row,
// must come back byte for byte in both modes.
TEST_F(MyUpdateTest, QuotesAndBackslashesSurviveEitherBackslashMode) {
    // tricky mixes a quote with backslashes, one of them last. injection tries to close the
    // literal early and add a statement.
    const std::string tricky = "O'Brien \\ C:\\pasta\\";
    const std::string injection = "x\\'; DELETE FROM livre; -- ";
    for (const bool noEscapes : {false, true}) {
        SCOPED_TRACE(noEscapes ? "NO_BACKSLASH_ESCAPES" : "default mode");
        Exec("DROP TABLE IF EXISTS livre");
        Exec("CREATE TABLE livre (nome VARCHAR(40), obs VARCHAR(40), valor INT)");
        Exec("INSERT INTO livre VALUES ('outra', 'linha', 0)");
        // Only the fixture connection changes mode. Scalar reads through a fresh connection in the
        // default mode.
        if (noEscapes) Exec("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
        // valor = 9 matches nothing, so the query opens empty and Append adds the only row it will
        // show.
        auto q = Query("select * from livre where valor = 9");
        q->Open();
        q->Append();
        q->FieldByName("nome").SetAsString(tricky);
        q->FieldByName("obs").SetAsString(injection);
        q->FieldByName("valor").SetAsInteger(9);
        q->Post();
        EXPECT_EQ(Scalar("select nome from livre where valor = 9"), tricky);
        EXPECT_EQ(Scalar("select obs from livre where valor = 9"), injection);

        // No key: the row is found by these very values.
        q->Edit();
        // The edit is matched by nome and obs, which hold the tricky texts, so those old values
        // must be quoted correctly too.
        q->FieldByName("valor").SetAsInteger(10);
        q->Post();
        EXPECT_EQ(q->RowsAffected(), 1);
        EXPECT_EQ(Scalar("select count(*) from livre where valor = 10"), "1");
        // The row added before is still there, and nothing the injected text held was run.
        EXPECT_EQ(Scalar("select count(*) from livre"), "2");
        if (noEscapes) {
            ASSERT_FALSE(sent.empty());
            // In this mode the quote is doubled and each backslash is written once.
            EXPECT_NE(sent.back().find("nome = 'O''Brien \\ C:\\pasta\\'"), std::string::npos) << sent.back();
        }
        q->Close();
        // The mode goes back to the default for the next iteration and later tests.
        Exec("SET SESSION sql_mode = DEFAULT");
    }
}

// Without a key the row is found by its values, so a double must be written
// with every bit it has: 0.1+0.2 is not 0.3, and 10/3 is not 3.33333333333333.
TEST_F(MyUpdateTest, DoublesInTheWhereClauseMatchOnlyTheirOwnRow) {
    // solta has no key, so every write is matched by the row's values.
    Exec("CREATE TABLE solta (nome CHAR(1), valor DOUBLE, preco DECIMAL(10,2))");
    // Literals with an exponent are doubles (0.1 + 0.2 alone would be
    // decimal arithmetic, exactly 0.3).
    Exec("INSERT INTO solta VALUES ('B', 0.3, 12.3), ('B', 1e-1 + 2e-1, 12.3), ('C', 10e0 / 3, 1.1)");
    // As doubles 0.1+0.2 is a little above 0.3, so among the B rows it sorts second.
    auto q = Query("select * from solta order by nome, valor");
    q->Open();
    ASSERT_EQ(q->RecordCount(), 3);

    // The second row is 0.1+0.2: deleting it leaves the row holding 0.3.
    q->First();
    q->Next();
    ASSERT_EQ(q->FieldByName("valor").AsFloat(), 0.1 + 0.2);
    // The WHERE clause must write the double with enough digits to tell it from 0.3. Then only
    // this row is deleted.
    q->Delete();
    EXPECT_EQ(Scalar("select count(*) from solta where valor = 0.3"), "1");
    EXPECT_EQ(Scalar("select count(*) from solta where nome = 'B'"), "1");
    EXPECT_EQ(q->RecordCount(), 2);

    // 10/3 is found, and writing another column leaves its value whole.
    q->Last();
    // third holds 10/3 as the double that was read, not a shortened decimal.
    const double third = q->FieldByName("valor").AsFloat();
    q->Edit();
    q->FieldByName("nome").SetAsString("D");
    // The update finds the row through valor written in full. SET changes nome only, so valor
    // stays 10e0 / 3.
    q->Post();
    EXPECT_EQ(Scalar("select count(*) from solta where nome = 'D' and valor = 10e0 / 3"), "1");
    // A double written into a column comes back as the same double.
    q->Edit();
    // The new value differs from 10/3 only far past the 15th digit. The SET literal has to keep
    // those digits.
    q->FieldByName("valor").SetAsFloat(third + 1e-15);
    q->Post();
    // The DECIMAL column is matched by its short literal, exactly.
    EXPECT_NE(sent.back().find("preco = 1.1"), std::string::npos) << sent.back();
    q->Close();
    q->Open();
    q->Last();
    // After reopening, the value read equals the posted double exactly.
    EXPECT_EQ(q->FieldByName("valor").AsFloat(), third + 1e-15);
}

// The key is chosen in this order: KeyFields when set, in the order given; else the primary key;
// else a unique key. A bad KeyFields, an unknown UpdatingTable or a result with no table fails the
// delete with its own message.
TEST_F(MyUpdateTest, KeyRulesInOrder) {
    Exec("CREATE TABLE chaves (a INT, b VARCHAR(5), c INT, PRIMARY KEY (a, b), UNIQUE KEY (c))");
    Exec("INSERT INTO chaves VALUES (1, 'x', 10)");
    Exec("CREATE TABLE unica (a INT, c INT, UNIQUE KEY (c))");
    Exec("INSERT INTO unica VALUES (1, 10)");
    struct Case {
        const char* sql;
        const char* keyFields;
        const char* del;
    };
    const Case cases[] = {
        {"select * from chaves", "", "DELETE FROM chaves\r\nWHERE\r\n  a = 1 AND b = 'x'"},
        {"select * from chaves", "c;a", "DELETE FROM chaves\r\nWHERE\r\n  c = 10 AND a = 1"},
        {"select * from unica", "", "DELETE FROM unica\r\nWHERE\r\n  c = 10"},
    };
    for (const auto& c : cases) {
        // The previous case deleted a row. INSERT IGNORE puts chaves back and is a no-op when the
        // row is there. The unica insert runs only when that table is empty.
        Exec("INSERT IGNORE INTO chaves VALUES (1, 'x', 10)");
        Exec("INSERT IGNORE INTO unica SELECT 1, 10 FROM DUAL WHERE NOT EXISTS (SELECT * FROM unica)");
        auto q = Query(c.sql);
        q->SetKeyFields(c.keyFields);
        q->Open();
        sent.clear();
        q->Options.StrictUpdate = false;  // only the text matters here
        q->Delete();
        ASSERT_EQ(sent.size(), 1u) << c.sql;
        EXPECT_EQ(sent[0], c.del) << c.sql;
    }

    Exec("INSERT INTO unica VALUES (1, 10)");
    auto wrong = Query("select * from unica", "MyUnica");
    wrong->SetKeyFields("nada");
    wrong->Open();
    // A KeyFields name that is not a field is reported with the dataset's Name.
    EXPECT_EQ(ErrorOf([&] { wrong->Delete(); }), "MyUnica: Key field 'nada' not found");
    auto table = Query("select * from unica");
    table->SetUpdatingTable("outra");
    table->Open();
    // UpdatingTable names a table the statement does not read, and it is refused.
    EXPECT_EQ(ErrorOf([&] { table->Delete(); }), "Wrong UpdatingTable value - table outra is unknown");
    auto expression = Query("select 1 as um");
    expression->Open();
    // A result made of expressions has no table to write to.
    EXPECT_EQ(ErrorOf([&] { expression->Delete(); }), "TableInfo name must be provided");
}

// The insert lists only the fields that hold a value, leaving the NULL key and Total to the
// server. Afterwards the server's insert id is stored in the identity field and returned by
// LastInsertId.
TEST_F(MyUpdateTest, InsertListsNonNullColumnsAndTakesTheInsertId) {
    MakeSaida();
    auto q = Query("select Codigonota, Cliente, Total, Data from saida order by Codigonota");
    auto& code = q->DeclareField<TIntegerField>("Codigonota");
    q->DeclareField<TStringField>("Cliente", 50);
    q->DeclareField<TFloatField>("Total");
    auto& data = q->DeclareField<TDateField>("Data");
    q->Open();
    sent.clear();
    q->Append();
    q->FieldByName("Cliente").SetAsString("DANI");
    // The time part (half a day) is not sent: the date field writes the date alone.
    data.SetAsDateTime(EncodeDate(2025, 2, 3) + 0.5);
    q->Post();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "INSERT INTO saida\r\n  (Cliente, Data)\r\nVALUES\r\n  ('DANI', '2025-02-03')");
    // Rows 11 to 13 exist, so the server gives the new row 14.
    EXPECT_EQ(code.AsInteger(), 14) << "the identity field holds the server's value";
    EXPECT_EQ(q->LastInsertId(), 14u);
    EXPECT_EQ(Scalar("select Cliente from saida where Codigonota = 14"), "DANI");

    // The stored row is the one the server has: it can be edited by its key.
    q->Edit();
    q->FieldByName("Total").SetAsFloat(5);
    q->Post();
    // The update's WHERE uses 14, so the stored row carries the server's key and not the NULL that
    // was posted.
    EXPECT_EQ(sent.back(), "UPDATE saida\r\nSET\r\n  Total = 5\r\nWHERE\r\n  Codigonota = 14");

    // Edit on an empty dataset inserts.
    auto empty = Query("select * from saida where 1 = 0");
    empty->Open();
    // Edit on a dataset with no rows goes into insert.
    empty->Edit();
    EXPECT_EQ(empty->State(), dsInsert);
    empty->FieldByName("Cliente").SetAsString("ELI");
    empty->Post();
    // 14 is taken, so this insert gets 15.
    EXPECT_EQ(Scalar("select Codigonota from saida where Cliente = 'ELI'"), "15");
}

// In a hand-written statement, :Field takes the new value and :OLD_Field the value read at open.
// Names match fields regardless of case, and parameter values are written into the text.
TEST_F(MyUpdateTest, HandWrittenStatementsBindOldAndNewValuesByName) {
    MakeSaida();
    auto q = Query("select * from saida where Codigonota = 11");
    q->SQLUpdate().SetText(
        "update saida set Cliente = :Cliente, Codigonota = :codigonota + 100\r\n"
        "where Codigonota = :OLD_Codigonota");
    q->Open();
    sent.clear();
    q->Edit();
    q->FieldByName("Cliente").SetAsString("NOVA");
    q->Post();
    ASSERT_EQ(sent.size(), 1u);
    // Codigonota was not changed, so both :codigonota and :OLD_Codigonota are written as 11.
    EXPECT_EQ(sent[0], "update saida set Cliente = 'NOVA', Codigonota = 11 + 100\r\nwhere Codigonota = 11\r\n");
    EXPECT_EQ(Scalar("select Cliente from saida where Codigonota = 111"), "NOVA");

    q->SQLDelete().SetText("delete from saida where Codigonota = :old_sumiu");
    // old_sumiu has no field named sumiu, so the delete fails before any statement is sent and the
    // row stays.
    EXPECT_EQ(ErrorOf([&] { q->Delete(); }), "Not found field corresponding parameter old_sumiu");
    EXPECT_EQ(q->RecordCount(), 1);
}

// ReadOnly refuses Edit and Delete with the dataset's Name in the message. QuoteNames puts
// backquotes around the table and column names of the delete it generates.
TEST_F(MyUpdateTest, ReadOnlyAndQuotedNames) {
    MakeSaida();
    auto q = Query("select * from saida", "MySaida");
    q->SetReadOnly(true);
    q->Open();
    EXPECT_EQ(ErrorOf([&] { q->Edit(); }), "MySaida: Cannot modify a read-only dataset");
    EXPECT_EQ(ErrorOf([&] { q->Delete(); }), "MySaida: Cannot modify a read-only dataset");
    EXPECT_EQ(Scalar("select count(*) from saida"), "3");

    q->SetReadOnly(false);
    q->Options.QuoteNames = true;
    sent.clear();
    q->Delete();
    // The cursor is on the first row, 11, and the delete is matched by its backquoted key.
    EXPECT_EQ(sent.back(), "DELETE FROM `saida`\r\nWHERE\r\n  `Codigonota` = 11");
}

TEST_F(MyUpdateTest, EventsAroundEachStatement) {
    MakeSaida();
    auto q = Query("select * from saida where Codigonota = 13");
    std::vector<std::string> log;
    // Each generated statement is bracketed by these events. They receive a number and the
    // parameters of that statement.
    q->BeforeUpdateExecute = [&](TDataSet&, unsigned types, const TDbParams& params) {
        log.push_back("before " + std::to_string(types) + " " + std::to_string(params.size()));
    };
    q->AfterUpdateExecute = [&](TDataSet&, unsigned types, const TDbParams&) {
        log.push_back("after " + std::to_string(types));
    };
    q->Open();
    q->Edit();
    q->FieldByName("Total").SetAsFloat(1);
    q->Post();
    q->Delete();
    // The update passes two parameters and the delete one, and each before call is followed by its
    // after call.
    EXPECT_EQ(log, (std::vector<std::string>{"before 2 2", "after 2", "before 4 1", "after 4"}));
}

// In the detail dataset, a posted row whose master field no longer equals the master's value is
// dropped from view. The table on the server keeps it with the new value.
TEST_F(MyUpdateTest, PostedDetailRowThatLeavesItsMasterIsDropped) {
    Exec("CREATE TABLE itens (Contador INT AUTO_INCREMENT PRIMARY KEY, Codigonota DOUBLE, Produto VARCHAR(20))");
    Exec("INSERT INTO itens (Codigonota, Produto) VALUES (11, 'a'), (11, 'b'), (12, 'c')");
    MakeSaida();
    auto master = Query("select * from saida order by Codigonota", "MySaida");
    master->Open();
    TMyDataSource source;
    source.SetDataSet(master.get());

    // The statement's own WHERE picks group 11, and the master opened on row 11, so both agree on
    // two rows.
    auto detail = Query("select * from itens where Codigonota = 11 order by Contador", "MyItensSaida");
    detail->SetMasterSource(&source);
    detail->SetMasterFields("Codigonota");
    detail->SetDetailFields("Codigonota");
    detail->Open();
    ASSERT_EQ(detail->RecordCount(), 2);

    detail->Edit();
    detail->FieldByName("Produto").SetAsString("a2");
    detail->Post();
    EXPECT_EQ(detail->RecordCount(), 2) << "still the master's row";

    detail->Edit();
    // Codigonota 12 ties the row to another master row.
    detail->FieldByName("Codigonota").SetAsFloat(12);
    detail->Post();
    EXPECT_EQ(detail->RecordCount(), 1) << "no longer the master's row";
    // The cursor moves to the remaining row, b.
    EXPECT_EQ(detail->FieldByName("Produto").AsString(), "b");
    EXPECT_EQ(Scalar("select Codigonota from itens where Produto = 'a2'"), "12") << "the table keeps it";
}

}  // namespace
}  // namespace nota::test
