// Locate: keys and options, the events around it, the pending edit, the
// cursor when nothing matches, and the choice between bisection over the
// sort order and a scan, which must find the same row.
#include <gtest/gtest.h>

#include "core/text.h"
#include "local_ops_test_support.h"
#include "my_dataset_test_support.h"

namespace nota::test {
namespace {

void FillPeople(TTestDataSet& ds) {
    SetTestRows(ds, {{1, "ANA", 1.5},
                     {2, "bruno", 3.0},
                     {3, "Carla", 4.5},
                     {4, std::nullopt, std::nullopt},
                     {5, "ana maria", 7.5},
                     {6, "Ana", 7.5}});
}

TVariant S(const char* s) { return TVariant::FromString(s); }
TVariant I(int v) { return TVariant::FromInteger(v); }
TVariant F(double v) { return TVariant::FromFloat(v); }

TEST(Locate, KeysValuesAndOptions) {
    struct Case {
        const char* fields;
        std::vector<TVariant> values;
        TLocateOptions options;
        int found;  // Codigo, 0 for none
    };
    const std::vector<Case> cases = {
        {"Codigo", {I(3)}, 0, 3},
        {"Codigo", {F(3.0)}, 0, 3},
        {"Codigo", {S("3")}, 0, 3},  // text read as the field's type
        {"Codigo", {S("x")}, 0, 0},
        {"Codigo", {F(3.5)}, 0, 0},
        {"Valor", {I(3)}, 0, 2},  // numbers by value
        {"Nome", {S("carla")}, 0, 0},
        {"Nome", {S("carla")}, loCaseInsensitive, 3},
        {"Nome", {S("ana")}, loCaseInsensitive, 1},  // the first match in order
        {"Nome", {S("Car")}, 0, 0},
        {"Nome", {S("Car")}, loPartialKey, 3},
        {"Nome", {S("an")}, loPartialKey, 5},
        {"Nome", {S("AN")}, loPartialKey | loCaseInsensitive, 1},
        {"Nome", {S("")}, loPartialKey, 1},  // an empty key begins every text
        {"Nome", {TVariant::Null()}, 0, 4},  // NULL matches NULL only
        {"Valor", {TVariant::Null()}, 0, 4},
        {"nome;VALOR", {S("ana maria"), F(7.5)}, 0, 5},
        {"Valor;Nome", {F(7.5), S("Ana")}, 0, 6},
        {"Valor;Nome", {F(7.5), S("ANA")}, 0, 0},
        {"Valor;Nome", {F(7.5), S("ANA")}, loCaseInsensitive, 6},
        {" Nome ; Codigo ", {S("Ana"), I(6)}, 0, 6},
        {"Naoexiste;Codigo", {S("x"), I(2)}, 0, 2},  // an unknown name is skipped with its value
        {"Nome;Codigo", {S("Carla")}, 0, 0},         // a missing value seeks NULL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " options " + std::to_string(c.options));
        TTestDataSet ds;
        FillPeople(ds);
        ds.Open();
        ds.Last();
        const bool found = ds.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.found != 0);
        EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), c.found ? c.found : 6);
    }
}

TEST(Locate, EventsPendingEditAndTheCursorWhenNothingMatches) {
    TTestDataSet ds;
    FillPeople(ds);
    ds.Open();
    std::vector<std::string> log;
    LogEvents(ds, log);
    ds.Next();
    ds.Next();
    log.clear();

    // Found: BeforeScroll, move, AfterScroll.
    EXPECT_TRUE(ds.Locate("Codigo", I(5)));
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeScroll", "AfterScroll"}));
    EXPECT_EQ(ds.RecNo(), 5);

    // Not found, or no known key name: BeforeScroll alone, the cursor stays.
    for (const char* fields : {"Codigo", "Naoexiste", ""}) {
        log.clear();
        EXPECT_FALSE(ds.Locate(fields, I(99)));
        EXPECT_EQ(log, (std::vector<std::string>{"BeforeScroll"})) << fields;
        EXPECT_EQ(ds.RecNo(), 5);
        EXPECT_EQ(ds.FieldByName("Nome").AsString(), "ana maria");
        EXPECT_FALSE(ds.Eof());
    }

    // A known key settles a pending edit first: a modified row is posted.
    ds.Edit();
    ds.FieldByName("Nome").SetAsString("ANA MARIA");
    log.clear();
    EXPECT_FALSE(ds.Locate("Codigo", I(99)));
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.Writes, (std::vector<std::string>{"update 5"}));
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeScroll", "BeforePost", "AfterPost"}));
    EXPECT_EQ(ds.FieldByName("Nome").AsString(), "ANA MARIA");

    // With no known key name the edit stays pending.
    ds.Edit();
    ds.FieldByName("Nome").SetAsString("x");
    EXPECT_FALSE(ds.Locate("Naoexiste", I(1)));
    EXPECT_EQ(ds.State(), dsEdit);
    ds.Cancel();

    // Rows hidden by the filter are not found.
    ds.SetFilter("Codigo <> 3");
    ds.SetFiltered(true);
    EXPECT_FALSE(ds.Locate("Nome", S("Carla")));
    EXPECT_TRUE(ds.Locate("Nome", S("bruno")));

    TTestDataSet closed;
    EXPECT_EQ(ErrorOf([&] { closed.Locate("Codigo", I(1)); }), "Cannot perform this operation on a closed dataset");
}

TEST(Locate, BisectsOnlyWhenTheFirstKeyLeadsTheSortWithTheSameCaseMode) {
    TTestDataSet ds;
    std::vector<TRow> rows;
    for (int i = 1; i <= 200; ++i) rows.push_back({201 - i, "N" + std::to_string(1000 + i % 37), i * 0.5});
    SetTestRows(ds, rows);
    ds.Open();
    ds.SetIndexFieldNames("CODIGO");  // case-sensitive by default

    // The sort compares case-sensitively, the call asks case-insensitively:
    // every row from the first is compared until 17 turns up.
    ASSERT_TRUE(ds.Locate("CODIGO", F(17), loCaseInsensitive));
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 17);
    EXPECT_FALSE(ds.LastLocateInfo().Bisection);
    EXPECT_EQ(ds.LastLocateInfo().RecordsCompared, 17);

    // The same mode: bisection, a handful of comparisons.
    ds.First();
    ASSERT_TRUE(ds.Locate("CODIGO", F(17), 0));
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 17);
    EXPECT_TRUE(ds.LastLocateInfo().Bisection);
    EXPECT_LE(ds.LastLocateInfo().RecordsCompared, 10);

    // Not found either way: the cursor stays.
    for (TLocateOptions o : {0u, unsigned(loCaseInsensitive)}) {
        EXPECT_FALSE(ds.Locate("Codigo", F(17.5), o));
        EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 17);
    }

    // CIS sorts bisect for case-insensitive calls only.
    ds.SetIndexFieldNames("Codigo CIS");
    ds.Locate("Codigo", I(150), loCaseInsensitive);
    EXPECT_TRUE(ds.LastLocateInfo().Bisection);
    ds.Locate("Codigo", I(150), 0);
    EXPECT_FALSE(ds.LastLocateInfo().Bisection);

    // A first key that is not the first sort column: a scan.
    ds.SetIndexFieldNames("Nome;Codigo");
    EXPECT_TRUE(ds.Locate("Codigo;Nome", {I(150), S("N1014")}, 0));
    EXPECT_FALSE(ds.LastLocateInfo().Bisection);
    EXPECT_TRUE(ds.Locate("Nome;Codigo", {S("N1014"), I(150)}, 0));
    EXPECT_TRUE(ds.LastLocateInfo().Bisection);
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 150);
}

// Bisection must find exactly the row a scan finds: the first visible row,
// in the sort order, that matches. Every key of a list is tried against
// sorts where the search bisects, with duplicates, NULLs, accents, case
// variants, DESC and a filter.
TEST(Locate, BisectionFindsTheRowAScanFinds) {
    const std::vector<TRow> rows = {
        {1, "ana", 1},     {2, "Ana", 2},          {3, "ANA", 3},   {4, Ansi("Ána"), 4},
        {5, "anabela", 5}, {6, std::nullopt, 6},   {7, "bruno", 7}, {8, "Bruno", 8},
        {9, "ana", 9},     {10, Ansi("ânia"), 10}, {11, "b", 11},   {12, std::nullopt, 12},
        {13, "zeca", 13},  {14, "Zeca", 14},       {15, "an", 15},  {16, "", 16},
    };
    const std::vector<TVariant> keys = {S("ana"),
                                        S("ANA"),
                                        S("Ana"),
                                        S(""),
                                        S("an"),
                                        S("b"),
                                        S("bruno"),
                                        S("BR"),
                                        S("z"),
                                        S("zz"),
                                        S("a"),
                                        TVariant::Null(),
                                        S(Ansi("Án").c_str()),
                                        S(Ansi("ân").c_str()),
                                        S("0"),
                                        S("anab")};
    const std::vector<const char*> sorts = {"Nome",          "Nome CIS",      "Nome BIN",       "Nome DESC",
                                            "Nome DESC CIS", "Nome BIN DESC", "Nome;Valor DESC"};
    for (const char* sort : sorts) {
        for (const char* filter : {"", "Valor <> 2 and Valor <> 9"}) {
            TTestDataSet ds;
            SetTestRows(ds, rows);
            ds.SetIndexFieldNames(sort);
            ds.SetFilter(filter);
            ds.SetFiltered(true);
            ds.Open();
            const bool sortCis = std::string(sort).find("CIS") != std::string::npos;
            for (TLocateOptions partial : {0u, unsigned(loPartialKey)}) {
                const TLocateOptions options = partial | (sortCis ? loCaseInsensitive : 0u);
                for (const TVariant& key : keys) {
                    SCOPED_TRACE(std::string(sort) + " / " + filter + " / key " +
                                 (key.IsNull() ? "NULL" : "'" + key.StringRef() + "'") + " / options " +
                                 std::to_string(options));
                    // The expected row by a plain walk in sort order.
                    int expected = 0;
                    ds.First();
                    while (!ds.Eof() && expected == 0) {
                        TField& nome = ds.FieldByName("Nome");
                        bool match;
                        if (key.IsNull() || nome.IsNull()) {
                            match = key.IsNull() && nome.IsNull();
                        } else {
                            std::string v = nome.AsString(), k = key.StringRef();
                            if (options & loCaseInsensitive) {
                                v = AnsiUpperCase(v);
                                k = AnsiUpperCase(k);
                            }
                            match = (options & loPartialKey) ? v.compare(0, k.size(), k) == 0 && v.size() >= k.size()
                                                             : v == k;
                        }
                        if (match) expected = ds.FieldByName("Codigo").AsInteger();
                        ds.Next();
                    }
                    ds.First();
                    const bool found = ds.Locate("Nome", key, options);
                    EXPECT_TRUE(ds.LastLocateInfo().Bisection);
                    EXPECT_EQ(found, expected != 0);
                    if (found) {
                        EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), expected);
                    }
                }
            }
        }
    }
}

// The example of the stock return, on the server: products sorted by
// "CODIGOPRODUTO", Locate of 17 case-insensitively finds it by a scan.
using LocateServerTest = MyDataSetTest;

TEST_F(LocateServerTest, ProductSeventeenIsFoundByAScanWithoutAStatement) {
    Exec(
        "CREATE TABLE produto (CodigoProduto INT NOT NULL AUTO_INCREMENT PRIMARY KEY, Descricao VARCHAR(50),"
        " Quantidade DOUBLE)");
    Exec("INSERT INTO produto VALUES (21, 'a', 1), (17, 'b', 2), (3, 'c', 3), (40, 'd', 4), (18, 'e', 5)");
    auto q = Query("Select * From Produto");
    q->Open();
    q->SetIndexFieldNames("CODIGOPRODUTO");
    const uint64_t statements = connection.StatementCount();

    EXPECT_TRUE(q->Locate("CODIGOPRODUTO", F(17), loCaseInsensitive));
    EXPECT_EQ(q->FieldByName("Quantidade").AsFloat(), 2);
    EXPECT_FALSE(q->LastLocateInfo().Bisection);
    EXPECT_EQ(q->LastLocateInfo().RecordsCompared, 2) << "3, then 17";

    EXPECT_FALSE(q->Locate("CODIGOPRODUTO", F(19), loCaseInsensitive));
    EXPECT_EQ(q->FieldByName("CodigoProduto").AsInteger(), 17);
    EXPECT_EQ(connection.StatementCount(), statements) << "Locate stays in memory";

    // The stock return goes on with Edit and Post on the located row.
    q->Edit();
    q->FieldByName("Quantidade").SetAsFloat(q->FieldByName("Quantidade").AsFloat() + 3);
    q->Post();
    EXPECT_EQ(Scalar("select Quantidade from produto where CodigoProduto = 17"), "5");
    EXPECT_EQ(Scalar("select sum(Quantidade) from produto"), "18");
}

}  // namespace
}  // namespace nota::test
