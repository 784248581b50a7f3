// TMyQuery and TMyTable against the server: the statement and its
// parameters, open, Execute, fetching, binding and the cursor.
#include <gtest/gtest.h>

#include "core/locale.h"
#include "db/dataset/field_classes.h"
#include "my_dataset_test_support.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

// Walks the dataset from First to Eof and collects one integer field per row, in the order the
// rows are visible. It leaves the cursor at Eof. The default field is the key of the table made by
// MakeSaida.
std::vector<int> Codes(TDataSet& ds, const char* field = "Codigonota") {
    std::vector<int> out;
    ds.First();
    while (!ds.Eof()) {
        out.push_back(ds.FieldByName(field).AsInteger());
        ds.Next();
    }
    return out;
}

using MyQueryTest = MyDataSetTest;

// Checks how server columns map to field types and how a NULL is read. The whole result comes from
// one statement, and Close drops both the rows and the fields that Open created.
TEST_F(MyQueryTest, OpensWalksAndReadsTypedValues) {
    MakeSaida();
    auto q = Query("select * from saida order by Codigonota");
    q->Open();
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(q->FieldByName("Codigonota").DataType(), TFieldType::ftInteger);
    EXPECT_EQ(q->FieldByName("Cliente").AsString(), "ANA");
    EXPECT_EQ(q->FieldByName("Total").AsFloat(), 10.5);
    EXPECT_EQ(q->FieldByName("Data").AsDateTime(), EncodeDate(2025, 1, 9));
    EXPECT_TRUE(q->FieldByName("nfce").IsNull());
    // A NULL INT reads as 0 through AsInteger, while IsNull still reports true.
    EXPECT_EQ(q->FieldByName("nfce").AsInteger(), 0);
    EXPECT_EQ(Codes(*q), (std::vector<int>{11, 12, 13}));
    // MakeSaida runs through Exec, which does not pass through a query's OnStatement. So only the
    // select is in sent.
    EXPECT_EQ(sent.size(), 1u) << "one statement for the whole result";
    q->Close();
    EXPECT_EQ(q->RecordCount(), 0);
    EXPECT_EQ(q->FindField("Cliente"), nullptr) << "fields made at open are gone";
}

// The query runs on a second connection that is destroyed while the query is open. Destroying the
// connection must close the query and clear its Connection pointer, so the query's own destructor
// finds nothing to reach.
TEST_F(MyQueryTest, AConnectionFreedFirstLeavesItsQueriesClosedAndUnlinked) {
    MakeSaida();
    auto other = std::make_unique<TMyConnection>();
    Configure(*other);
    other->SetDatabase(database);
    auto q = Query("select * from saida");
    q->SetConnection(other.get());
    q->Open();
    ASSERT_EQ(q->RecordCount(), 3);
    // Destroying the connection first is the case under test: the query outlives it.
    other.reset();
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(q->Connection(), nullptr);
    q.reset();  // must not reach back into the freed connection
}

// Parameter values are written into the statement text, not bound. The format settings are changed
// so the expected text shows how a float literal looks while those settings are in force.
TEST_F(MyQueryTest, ParameterValuesAreWrittenIntoTheText) {
    MakeSaida();
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(BrazilianFormatSettings());
    auto q = Query("Select * from saida\r\nWhere (codigonota=:Mcodigonota)");
    ASSERT_EQ(q->Params().Count(), 1);
    // The name keeps the case it has in the text. ParamByName with another case still finds it, so
    // the lookup ignores case.
    EXPECT_EQ(q->Params()[0].Name, "Mcodigonota");

    q->ParamByName("mcodigonota").SetAsFloat(12);
    q->Open();
    // SetAsFloat(12) is written as 12, with no decimals. Each line of the text ends with CRLF, so
    // the last line adds a trailing one.
    EXPECT_EQ(sent.back(), "Select * from saida\r\nWhere (codigonota=12)\r\n");
    EXPECT_EQ(q->RecordCount(), 1);

    q->Close();
    q->ParamByName("Mcodigonota").SetAsFloat(12.5);
    q->Open();
    EXPECT_EQ(sent.back(), "Select * from saida\r\nWhere (codigonota=12.5)\r\n");
    // No Codigonota equals 12.5, so the same text now matches nothing.
    EXPECT_EQ(q->RecordCount(), 0);
    SetFormatSettings(saved);

    // A parameter never given a value is NULL.
    auto n = Query("select :nada is null as vazio");
    n->Open();
    // A parameter that was never given a value is written as the NULL keyword. NULL is null yields
    // 1 in the single column.
    EXPECT_EQ(sent.back(), "select NULL is null as vazio\r\n");
    EXPECT_EQ(n->FieldByName("vazio").AsInteger(), 1);
}

// Replacing or extending the text closes the query and rebuilds the parameter list. A parameter
// whose name appears again keeps its value, and a new one starts as NULL.
TEST_F(MyQueryTest, NewTextClosesAndKeepsTheValueOfASurvivingParameter) {
    MakeSaida();
    auto q = Query("select * from saida where Codigonota = :codigo");
    q->ParamByName("codigo").SetAsInteger(11);
    q->Open();
    EXPECT_EQ(q->FieldByName("Cliente").AsString(), "ANA");

    // The text is replaced while the query is open. codigo appears again, nome is new.
    q->SQL().SetText("select Cliente from saida where Codigonota > :codigo or Cliente = :nome");
    EXPECT_FALSE(q->Active()) << "changing the text closes the query";
    ASSERT_EQ(q->Params().Count(), 2);
    EXPECT_EQ(q->ParamByName("codigo").Value.AsInteger(), 11);
    EXPECT_TRUE(q->ParamByName("nome").Value.IsNull());
    q->Open();
    // Codigonota > 11 matches 12 and 13. Cliente = NULL is never true, so nome adds no rows: 2 in
    // all.
    EXPECT_EQ(q->RecordCount(), 2);
    // An unknown parameter name raises an error prefixed with the dataset's Name.
    EXPECT_EQ(ErrorOf([&] { q->ParamByName("sumiu"); }), "MyQuery1: Parameter 'sumiu' not found");

    // Adding a line is a change too.
    q->SQL().Add("order by Cliente");
    EXPECT_FALSE(q->Active());
    q->Open();
    // Row 11 fails > 11, so ordered by Cliente the first row is BRUNO.
    EXPECT_EQ(q->FieldByName("Cliente").AsString(), "BRUNO");
}

// The text has no colon, so no parameter is found. Quotes, the LIKE pattern and the trailing space
// reach the server unchanged, and only the line's CRLF is added.
TEST_F(MyQueryTest, TextWithoutParametersIsSentAsWritten) {
    MakeSaida();
    const std::string sql =
        "select * from saida where ((nfce is null) or (nfce =\"\")) and codigonota LIKE('1%') order by codigonota ";
    auto q = Query("");
    q->SQL().Clear();
    q->SQL().Add(sql);
    EXPECT_EQ(q->Params().Count(), 0);
    q->Open();
    EXPECT_EQ(sent.back(), sql + "\r\n");
    // All three rows have a NULL nfce and a code that starts with 1.
    EXPECT_EQ(q->RecordCount(), 3);
}

// Open on a statement that returns no rows still sends it once before it fails. Execute runs it
// once more without opening. Total goes from 10.5 to 11.5 to 12.5.
TEST_F(MyQueryTest, OpenNeedsRowsAndExecuteRunsTheStatementOnce) {
    MakeSaida();
    auto q = Query("update saida set Total = Total + 1 where Codigonota = 11");
    EXPECT_EQ(ErrorOf([&] { q->Open(); }), "Query must return exactly result set - use Execute");
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(Scalar("select Total from saida where Codigonota = 11"), "11.5") << "Open sent it once";

    sent.clear();
    // Execute returns false when the statement gave no result set. RowsAffected holds the server's
    // count.
    EXPECT_FALSE(q->Execute());
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(q->RowsAffected(), 1);
    EXPECT_EQ(Scalar("select Total from saida where Codigonota = 11"), "12.5");

    // A query: Execute on an open one runs it again, exactly once, and opens it.
    auto s = Query("select * from saida order by Codigonota");
    s->Open();
    s->Next();
    bool afterExecute = false;
    s->AfterExecute = [&](TDataSet&, bool result) { afterExecute = result; };
    sent.clear();
    // Execute on an open select sends it once, returns true, opens the result again and puts the
    // cursor back on the first row, although Next had moved it. AfterExecute receives the same
    // true.
    EXPECT_TRUE(s->Execute());
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(afterExecute);
    EXPECT_EQ(s->FieldByName("Codigonota").AsInteger(), 11) << "on the first row";
}

// FilterSQL is joined to the statement's own condition: the condition goes in parentheses, AND is
// added, and the ORDER BY stays after them. The substituted parameter is followed by a space.
// Totals 10.5, 20 and 30.25 all pass > 10, and dropping BRUNO leaves 2 rows.
TEST_F(MyQueryTest, FilterSQLIsAddedToTheWhereClause) {
    MakeSaida();
    auto q = Query("select * from saida where Total > :minimo order by Codigonota");
    q->ParamByName("minimo").SetAsFloat(10);
    q->SetFilterSQL("Cliente <> 'BRUNO'");
    q->Open();
    EXPECT_EQ(sent.back(), "select * from saida where (Total > 10 ) AND Cliente <> 'BRUNO' order by Codigonota\r\n");
    EXPECT_EQ(q->RecordCount(), 2);
}

// Closing the fixture connection closes the dataset on it. A later Open connects again by itself
// and reads the rows anew.
TEST_F(MyQueryTest, ClosingTheConnectionClosesItsDatasets) {
    MakeSaida();
    auto q = Query("select * from saida");
    q->Open();
    connection.Close();
    EXPECT_FALSE(q->Active());
    q->Open();  // connects again
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(q->RecordCount(), 3);
}

// The second statement returns a good first result followed by an error. The query reads the later
// results too, so that error still makes Open throw.
TEST_F(MyQueryTest, ServerErrorLeavesTheQueryClosed) {
    // The error may come with the first result or with one after it, which
    // the query drains: either way the open fails with it.
    for (const char* sql :
         {"select * from tabela_que_nao_existe", "select 1 as a; select * from tabela_que_nao_existe"}) {
        auto q = Query(sql);
        try {
            q->Open();
            // Reached only if Open did not throw.
            ADD_FAILURE() << sql;
        } catch (const EMyError& e) {
            // The server's numeric error code is passed through in ErrorCode.
            EXPECT_EQ(e.ErrorCode(), 1146) << sql;
        }
        // After the failure the query is closed and holds no rows.
        EXPECT_FALSE(q->Active()) << sql;
        EXPECT_EQ(q->RecordCount(), 0) << sql;
    }
    // A new query on the same connection opens after both failures. No result from the failed
    // statements is left pending on it.
    auto after = Query("select 2 as b");
    after->Open();
    EXPECT_EQ(after->FieldByName("b").AsInteger(), 2);
}

// BIGINT UNSIGNED and BIT(64) hold values past 2^63: they keep their
// magnitude and never read as negative numbers; an integer read that cannot
// hold them is refused.
TEST_F(MyQueryTest, UnsignedValuesPastTwoToTheSixtyThree) {
    // u is the primary key, so writes back and deletes match it by its digits.
    Exec("CREATE TABLE grande (u BIGINT UNSIGNED PRIMARY KEY, b BIT(64), nome VARCHAR(5))");
    Exec(
        "INSERT INTO grande VALUES (18446744073709551615, "
        "b'1000000000000000000000000000000000000000000000000000000000000001', 'max'),"
        " (9223372036854775808, 0, 'meio'), (7, 7, 'sete')");
    auto q = Query("select * from grande");
    // The local sort must compare u as unsigned: 7 < 2^63 < 2^64-1 gives sete, meio, max. A signed
    // compare would put the two large values first as negatives.
    q->SetIndexFieldNames("u");
    q->Open();
    std::string order;
    for (q->First(); !q->Eof(); q->Next()) order += q->FieldByName("nome").AsString() + " ";
    EXPECT_EQ(order, "sete meio max ") << "sorted as unsigned numbers";

    // Last is the max row, where u is 2^64-1 and b has its top and bottom bits set, that is
    // 2^63+1.
    q->Last();
    TField& u = q->FieldByName("u");
    TField& b = q->FieldByName("b");
    EXPECT_EQ(u.AsString(), "18446744073709551615");
    EXPECT_EQ(u.AsFloat(), 18446744073709551615.0);
    EXPECT_EQ(b.AsString(), "9223372036854775809");
    EXPECT_GT(b.AsFloat(), 9.2e18);
    // The value does not fit a signed 64-bit integer, so AsLargeInt refuses it and names the field
    // and the allowed range. AsInteger refuses it too.
    EXPECT_EQ(ErrorOf([&] { u.AsLargeInt(); }),
              "18446744073709551615 is not a valid value for field 'u'. The allowed range is -9223372036854775808 to "
              "9223372036854775807");
    EXPECT_NE(ErrorOf([&] { u.AsInteger(); }), "");
    q->First();
    // On the first row u is 7, which fits both reads.
    EXPECT_EQ(u.AsLargeInt(), 7);
    EXPECT_EQ(u.AsInteger(), 7);

    // The row is found by its key and written back with the key's digits.
    // Compared exactly: as doubles, 2^64-2 and 2^64-1 are the same number.
    EXPECT_FALSE(q->Locate("u", TVariant::FromUnsigned(UINT64_MAX - 1)));
    // Locate compares unsigned values exactly, so 2^63 is found and UINT64_MAX-1 is not, although
    // as a double it equals UINT64_MAX.
    ASSERT_TRUE(q->Locate("u", TVariant::FromUnsigned(9223372036854775808u)));
    EXPECT_EQ(q->FieldByName("nome").AsString(), "meio");
    q->Last();
    q->Edit();
    q->FieldByName("nome").SetAsString("topo");
    // The update matches the row by u written with all of its digits, so the server finds it.
    q->Post();
    EXPECT_EQ(Scalar("select nome from grande where u = 18446744073709551615"), "topo");
    // The delete also matches by key. The other two rows remain.
    q->Delete();
    EXPECT_EQ(Scalar("select count(*) from grande"), "2");
}

// FetchRows accepts 1 to 10000 and cannot change while the dataset is open. With FetchAll off,
// rows arrive in blocks of FetchRows while the cursor moves on, and RecordCount or Last reads
// whatever is left.
TEST_F(MyQueryTest, FetchRowsLimitsAndBlocks) {
    Exec("CREATE TABLE n (i INT)");
    Exec("INSERT INTO n VALUES (1),(2),(3),(4),(5),(6),(7)");
    auto q = Query("select i from n order by i", "MyN");
    EXPECT_EQ(ErrorOf([&] { q->SetFetchRows(0); }), "FetchRows must be 1..10000");
    EXPECT_EQ(ErrorOf([&] { q->SetFetchRows(10001); }), "FetchRows must be 1..10000");
    q->SetFetchRows(10000);
    q->SetFetchRows(3);
    q->SetFetchAll(false);
    q->Open();
    EXPECT_EQ(ErrorOf([&] { q->SetFetchRows(4); }), "MyN: Cannot perform this operation on an open dataset");
    // Setting the value it already has is allowed while open.
    q->SetFetchRows(3);  // the same value: nothing happens
    std::vector<int> seen;
    while (!q->Eof()) {
        seen.push_back(q->FieldByName("i").AsInteger());
        q->Next();
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(q->RecordCount(), 7);
    q->Close();
    q->Open();
    // After a fresh open only the first block of 3 is read. RecordCount has to read the other 4
    // before it answers.
    EXPECT_EQ(q->RecordCount(), 7) << "the count reads the rest first";
    q->Last();
    EXPECT_EQ(q->FieldByName("i").AsInteger(), 7);

    // A row appended while rows still wait on the connection is written.
    q->Close();
    // Appending and posting while blocks still wait on the connection must still send the insert.
    // The count then covers all 7 server rows and the new one.
    q->Open();
    q->Append();
    q->FieldByName("i").SetAsInteger(8);
    q->Post();
    EXPECT_EQ(q->RecordCount(), 8);
    EXPECT_EQ(Scalar("select count(*) from n"), "8");

    // So is a row deleted or edited while rows still wait.
    q->Close();
    q->Open();
    // The first row is deleted while rows still wait. The cursor moves to 2, and the count read
    // afterwards is 7.
    q->Delete();
    EXPECT_EQ(Scalar("select count(*) from n where i = 1"), "0");
    EXPECT_EQ(q->FieldByName("i").AsInteger(), 2);
    EXPECT_EQ(q->RecordCount(), 7);
    q->Close();
    q->Open();
    // The first row is edited while rows still wait. The update is sent, and the count stays 7.
    q->Edit();
    q->FieldByName("i").SetAsInteger(20);
    q->Post();
    EXPECT_EQ(Scalar("select count(*) from n where i = 20"), "1");
    EXPECT_EQ(q->RecordCount(), 7);
}

TEST_F(MyQueryTest, LocalSortOverRowsReadInBlocksKeepsTheCursorAndInsertPlaceValid) {
    // Each later block is sorted in among the rows read so far, which
    // rearranges them while the cursor and a pending insert point at rows.
    Exec("CREATE TABLE n (i INT)");
    Exec("INSERT INTO n VALUES (1),(2),(3),(4),(5),(6),(7)");
    // The server sends 7,6 then 5,4 then 3,2 then 1, two rows per block. The local index sorts
    // ascending.
    auto q = Query("select i from n order by i desc", "MyN");
    q->SetFetchRows(2);
    q->SetFetchAll(false);
    q->SetIndexFieldNames("i");
    q->Open();
    // The first block holds 7 and 6. Sorted ascending, the cursor starts on 6.
    EXPECT_EQ(q->FieldByName("i").AsInteger(), 6);
    q->Next();
    EXPECT_EQ(q->FieldByName("i").AsInteger(), 7);
    q->Next();  // reads the other blocks, which all sort before 7
    EXPECT_TRUE(q->Eof());
    // The other blocks landed before 7, so at Eof the cursor still shows row 7.
    EXPECT_EQ(q->FieldByName("i").AsInteger(), 7);
    EXPECT_EQ(Codes(*q, "i"), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

    q->Close();
    q->Open();
    // The posted 0 sorts before everything. The cursor follows the new row, and the count includes
    // the blocks read afterwards.
    q->Insert();  // before row 6, which the rest of the rows will move
    q->FieldByName("i").SetAsInteger(0);
    q->Post();
    EXPECT_EQ(q->FieldByName("i").AsInteger(), 0);
    EXPECT_EQ(q->RecordCount(), 8);
    EXPECT_EQ(Codes(*q, "i"), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Scalar("select count(*) from n"), "8");
}

// Refresh sends the statement again. Fields and the edit buffer must take the widths of the new
// result: a 200-character value replaces one reported 2 wide, and the y column after it must still
// read 7.
TEST_F(MyQueryTest, RefreshTakesAResultWhoseColumnsGrew) {
    // The length the server reports for an expression follows the value of
    // the parameter in it, so the rows read again may be laid out wider.
    auto q = Query("select :p as x, 7 as y", "MyX");
    q->ParamByName("p").SetAsString("ab");
    q->Open();
    EXPECT_EQ(q->FieldByName("x").AsString(), "ab");
    const std::string longer(200, 'z');
    q->ParamByName("p").SetAsString(longer);
    q->Refresh();
    EXPECT_EQ(q->FieldByName("x").AsString(), longer);
    EXPECT_EQ(q->FieldByName("y").AsInteger(), 7);
    q->Edit();  // the edit buffer is laid out like the rows read last
    EXPECT_EQ(q->FieldByName("x").AsString(), longer);
    EXPECT_EQ(q->FieldByName("y").AsInteger(), 7);
    q->Cancel();
}

// Declared fields are checked against the result when it opens. BIGINT and INT UNSIGNED arrive as
// Largeint and TINYINT(1) as Boolean, so an Integer field on them fails. TINYINT(4) fits an
// Integer field, and a field with no matching column fails Open.
TEST_F(MyQueryTest, PersistentFieldsBindOrFailTheOpen) {
    Exec(
        "CREATE TABLE t (inteiro INT, grande BIGINT, semsinal INT UNSIGNED, pequeno TINYINT(4),"
        " logico TINYINT(1), dinheiro DECIMAL(10,2), texto TEXT, dia DATE)");
    // When error is null, Open is expected to succeed.
    struct Case {
        const char* name;
        std::function<void(TMyQuery&)> declare;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"integer on INT", [](TMyQuery& q) { q.DeclareField<TIntegerField>("inteiro"); }, nullptr},
        {"integer on TINYINT(4)", [](TMyQuery& q) { q.DeclareField<TIntegerField>("pequeno"); }, nullptr},
        {"integer on BIGINT", [](TMyQuery& q) { q.DeclareField<TIntegerField>("grande"); },
         "MySaida: Type mismatch for field 'grande', expecting: Integer actual: Largeint"},
        {"integer on INT UNSIGNED", [](TMyQuery& q) { q.DeclareField<TIntegerField>("semsinal"); },
         "MySaida: Type mismatch for field 'semsinal', expecting: Integer actual: Largeint"},
        {"integer on TINYINT(1)", [](TMyQuery& q) { q.DeclareField<TIntegerField>("logico"); },
         "MySaida: Type mismatch for field 'logico', expecting: Integer actual: Boolean"},
        {"currency on DECIMAL", [](TMyQuery& q) { q.DeclareField<TCurrencyField>("dinheiro"); }, nullptr},
        {"memo on TEXT", [](TMyQuery& q) { q.DeclareField<TMemoField>("texto"); }, nullptr},
        {"datetime on DATE", [](TMyQuery& q) { q.DeclareField<TDateTimeField>("dia"); }, nullptr},
        {"missing column", [](TMyQuery& q) { q.DeclareField<TStringField>("sumiu", 10); },
         "MySaida: Field 'sumiu' not found"},
    };
    for (const auto& c : cases) {
        auto q = Query("select * from t", "MySaida");
        c.declare(*q);
        // With no exception ErrorOf gives "(no error)", which is what the expectation needs for
        // the cases that succeed.
        EXPECT_EQ(ErrorOf([&] { q->Open(); }), c.error ? c.error : "(no error)") << c.name;
        // The query ends up active only when Open did not fail.
        EXPECT_EQ(q->Active(), c.error == nullptr) << c.name;
    }
}

// After Delete the cursor stands on the row that followed the deleted one. If that was the last
// row, it stands on the one before.
TEST_F(MyQueryTest, DeleteMovesTheCursorToANeighbour) {
    struct Case {
        const char* name;
        int standOn;  // 1-based
        std::vector<int> left;
        int current;  // 0: none
    };
    const Case cases[] = {
        {"middle", 2, {11, 13}, 13},
        {"last", 3, {11, 12}, 12},
        {"first", 1, {12, 13}, 12},
    };
    for (const auto& c : cases) {
        // Each case rebuilds saida so that all three rows exist again.
        Exec("DROP TABLE IF EXISTS saida");
        MakeSaida();
        auto q = Query("select * from saida order by Codigonota");
        q->Open();
        // standOn is 1-based, so it takes standOn-1 calls to Next.
        for (int i = 1; i < c.standOn; ++i) q->Next();
        q->Delete();
        EXPECT_EQ(q->FieldByName("Codigonota").AsInteger(), c.current) << c.name;
        EXPECT_EQ(Codes(*q), c.left) << c.name;
        EXPECT_EQ(Scalar("select count(*) from saida"), "2") << c.name;
    }

    Exec("DROP TABLE saida");
    MakeSaida();
    Exec("DELETE FROM saida WHERE Codigonota <> 11");
    auto only = Query("select * from saida");
    only->Open();
    // The only row is deleted. The dataset is left empty and at Eof.
    only->Delete();
    EXPECT_TRUE(only->Eof());
    EXPECT_EQ(only->RecordCount(), 0);
    EXPECT_EQ(Scalar("select count(*) from saida"), "0");
}

// BeforeDelete moves the cursor, and the row deleted is the one current after the event: 11, not
// the 13 it stood on.
TEST_F(MyQueryTest, BeforeDeleteThatCallsFirstDeletesTheFirstRow) {
    MakeSaida();
    auto q = Query("select * from saida order by Codigonota", "MySaida");
    q->Open();
    q->Last();
    q->BeforeDelete = [](TDataSet& ds) { ds.First(); };
    q->Delete();
    EXPECT_EQ(Scalar("select group_concat(Codigonota order by Codigonota) from saida"), "12,13");
    EXPECT_EQ(Codes(*q), (std::vector<int>{12, 13}));

    // Delete until Eof from the first row removes everything.
    q->BeforeDelete = nullptr;
    // Each Delete moves the cursor to the following row until none is left, so the loop ends at
    // Eof with the table empty.
    q->First();
    while (!q->Eof()) q->Delete();
    EXPECT_EQ(Scalar("select count(*) from saida"), "0");
}

// TMyTable builds its SELECT from TableName, OrderFields, Limit and Offset. A name starting with a
// digit is quoted, and an empty TableName fails Open.
TEST_F(MyQueryTest, TableStatementAndQuotedNames) {
    Exec("CREATE TABLE setup_i (Codigo INT AUTO_INCREMENT PRIMARY KEY, USUARIO VARCHAR(15))");
    Exec("INSERT INTO setup_i (USUARIO) VALUES ('a'), ('b'), ('c')");
    Exec("CREATE TABLE `1tabela` (x INT)");
    Exec("INSERT INTO `1tabela` VALUES (5)");

    auto t = Table("setup_i");
    t->Open();
    EXPECT_EQ(sent.back(), "SELECT * FROM setup_i");
    EXPECT_EQ(t->RecordCount(), 3);

    t->SetOrderFields("USUARIO DESC");
    // Changing the order fields closes the table.
    EXPECT_FALSE(t->Active());
    t->SetLimit(1);
    t->SetOffset(1);
    t->Open();
    // Written as LIMIT offset, count. Ordered c, b, a, offset 1 with 1 row gives b.
    EXPECT_EQ(sent.back(), "SELECT * FROM setup_i ORDER BY USUARIO DESC LIMIT 1, 1");
    EXPECT_EQ(t->FieldByName("USUARIO").AsString(), "b");

    t->SetLimit(-1);  // an offset alone still gives a valid statement
    t->Open();
    // Offset 1 with no limit skips one of the 3 rows, leaving 2.
    EXPECT_EQ(t->RecordCount(), 2);

    auto digits = Table("1tabela");
    digits->Open();
    // 1tabela starts with a digit and is quoted with backquotes. setup_i goes out bare.
    EXPECT_EQ(sent.back(), "SELECT * FROM `1tabela`");
    EXPECT_EQ(digits->FieldByName("x").AsInteger(), 5);

    auto none = Table("");
    EXPECT_EQ(ErrorOf([&] { none->Open(); }), "TableName must be defined");
}

// Edits and deletes on a TMyTable produce key-matched statements of the same shape as a query's,
// keyed on the primary key Codigo.
TEST_F(MyQueryTest, TableEditsAndDeletesLikeAQuery) {
    Exec("CREATE TABLE setup_i (Codigo INT AUTO_INCREMENT PRIMARY KEY, USUARIO VARCHAR(15))");
    Exec("INSERT INTO setup_i (USUARIO) VALUES ('a'), ('b')");
    auto t = Table("setup_i");
    t->Open();
    t->Edit();
    t->FieldByName("USUARIO").SetAsString("z");
    t->Post();
    t->Next();
    t->Delete();
    // sent[0] is the SELECT from Open, so the update and the delete follow it in order.
    EXPECT_EQ(sent[1], "UPDATE setup_i\r\nSET\r\n  USUARIO = 'z'\r\nWHERE\r\n  Codigo = 1");
    EXPECT_EQ(sent[2], "DELETE FROM setup_i\r\nWHERE\r\n  Codigo = 2");
    EXPECT_EQ(Scalar("select group_concat(USUARIO) from setup_i"), "z");
}

}  // namespace
}  // namespace nota::test
