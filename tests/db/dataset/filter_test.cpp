// The local filter text: grammar, NULL rules, wildcards, case, the locale's
// decimal separator, errors, the per-row result, and the visible count and
// order numbers after each change.
#include <gtest/gtest.h>

#include "db/dataset/filter_expression.h"
#include "local_ops_test_support.h"
#include "my_dataset_test_support.h"

namespace nota::test {
namespace {

// Codigo, Nome, Valor; Data is 45000 + Codigo (15/03/2023 + Codigo days).
void FillSample(TTestDataSet& ds) {
    SetTestRows(ds, {{1, "ANA", 1.5},
                     {2, "bruno", 3.0},
                     {3, "Carla", 4.5},
                     {4, std::nullopt, std::nullopt},
                     {5, "ana maria", 7.5},
                     {6, "O'Neil", -2.0}});
}

struct FilterCase {
    const char* text;
    TFilterOptions options;
    std::vector<int> visible;
};

TEST(FilterText, GrammarNullRulesWildcardsAndCase) {
    const TLocaleScope locale(TFormatSettings{});  // "." decimals
    const std::vector<FilterCase> cases = {
        // Comparisons, AND / OR / NOT / parentheses, keywords in any case.
        {"Codigo = 2", 0, {2}},
        {"codigo > 2 AND CODIGO < 5", 0, {3, 4}},
        {"Codigo < 2 or Codigo >= 6", 0, {1, 6}},
        {"Codigo <= 2 OR Codigo > 3 AND Codigo < 5", 0, {1, 2, 4}},
        {"(Codigo <= 2 OR Codigo > 3) AND Codigo < 5", 0, {1, 2, 4}},
        {"NOT Codigo = 1 AND not (Codigo = 2)", 0, {3, 4, 5, 6}},
        {"NOT NOT Codigo = 1", 0, {1}},
        {"2 = Codigo", 0, {2}},
        {"TRUE", 0, {1, 2, 3, 4, 5, 6}},
        {"false", 0, {}},
        {"FALSE OR Codigo = 3", 0, {3}},
        {"TRUE AND Codigo = 3", 0, {3}},
        {"  Codigo=3  ", 0, {3}},
        // Signed numbers.
        {"Valor < -1", 0, {6}},
        {"Valor > +4", 0, {3, 5}},
        {"Valor = 1.5", 0, {1}},
        {"Valor >= .5", 0, {1, 2, 3, 5}},
        // NULL: equal to NULL only, unequal to every value, never less or greater.
        {"Nome = NULL", 0, {4}},
        {"Nome <> NULL", 0, {1, 2, 3, 5, 6}},
        {"Nome IS NULL", 0, {4}},
        {"Nome is not null", 0, {1, 2, 3, 5, 6}},
        {"Nome <> 'ANA'", 0, {2, 3, 4, 5, 6}},
        {"Nome = 'ANA'", 0, {1}},
        {"Valor > 0", 0, {1, 2, 3, 5}},
        {"Valor <= 100", 0, {1, 2, 3, 5, 6}},
        {"NOT (Valor > 0)", 0, {4, 6}},
        // Case.
        {"Nome = 'ana'", 0, {}},
        {"Nome = 'ana'", foCaseInsensitive, {1}},
        {"Nome <> 'ana'", foCaseInsensitive, {2, 3, 4, 5, 6}},
        // Wildcards on the right of "=" and "<>", unless no-partial-compare.
        {"Nome = 'ana*'", 0, {5}},
        {"Nome = 'ana*'", foCaseInsensitive, {1, 5}},
        {"Nome = 'ana%'", 0, {5}},
        {"Nome = '*a'", 0, {3, 5}},
        {"Nome = 'C_rla'", 0, {3}},
        {"Nome = '*r*'", 0, {2, 3, 5}},
        {"Nome <> 'a*'", 0, {1, 2, 3, 4, 6}},
        {"Nome = 'ana*'", foNoPartialCompare, {}},
        {"Nome = 'C_rla'", foNoPartialCompare | foCaseInsensitive, {}},
        {"Nome LIKE 'ana%'", 0, {5}},
        {"Nome LIKE '%A'", foCaseInsensitive, {1, 3, 5}},
        // Quotes, brackets, ordering of text by letters rather than bytes.
        {"Nome = 'O''Neil'", 0, {6}},
        {"[Nome] = 'bruno'", 0, {2}},
        {"Nome > 'b'", 0, {2, 3, 6}},
        {"Nome < 'B'", foCaseInsensitive, {1, 5}},
        // Text read as the other side's type: a number, a date in the locale.
        {"Codigo = '3'", 0, {3}},
        {"Data >= '03/19/2023'", 0, {4, 5, 6}},
        // A number compared with text that is no number is compared as text.
        {"Nome = 3", 0, {}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.text);
        TTestDataSet ds;
        FillSample(ds);
        ds.SetFilter(c.text);
        ds.SetFilterOptions(c.options);
        ds.SetFiltered(true);
        ds.Open();
        EXPECT_EQ(WalkCodes(ds), c.visible);
    }
}

TEST(FilterText, NumbersUseTheLocaleDecimalSeparator) {
    const TLocaleScope locale(BrazilianFormatSettings());
    TTestDataSet ds;
    FillSample(ds);
    ds.SetFiltered(true);
    ds.Open();
    ds.SetFilter("Valor = 1,5 or Valor = -2");
    EXPECT_EQ(WalkCodes(ds), (std::vector<int>{1, 6}));
    ds.SetFilter("Data = '17/03/2023'");
    EXPECT_EQ(WalkCodes(ds), (std::vector<int>{2}));
    // The full stop is no decimal separator here.
    EXPECT_EQ(ErrorOf([&] { ds.SetFilter("Valor = 1.5"); }), "Illegal filter expression");
}

TEST(FilterText, ErrorsLeaveTheFilterInForce) {
    const std::vector<const char*> illegal = {
        "Codigo =",
        "Codigo = 1 AND",
        "(Codigo = 1",
        "Codigo = 1)",
        "Codigo == 1",
        "Codigo != 1",
        "Nome = 'abc",
        "Codigo 1",
        "Codigo = 1 Nome",
        "Nome IS 'x'",
        "Nome IS NOT",
        "[] = 1",
        "[Nome = 1",
        "Codigo",
        "AND Codigo = 1",
        "Codigo = AND",
        "Codigo = 12abc",
        "Codigo = 1.2.3",
        "NOT",
        "()",
    };
    TTestDataSet ds;
    FillSample(ds);
    ds.SetFilter("Codigo > 4");
    ds.SetFiltered(true);
    ds.Open();
    for (const char* text : illegal) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ErrorOf([&] { ds.SetFilter(text); }), "Illegal filter expression");
        EXPECT_EQ(ds.Filter(), "Codigo > 4");
        EXPECT_EQ(WalkCodes(ds), (std::vector<int>{5, 6}));
    }
    EXPECT_EQ(ErrorOf([&] { ds.SetFilter("Naoexiste = 1"); }), "Field Naoexiste not found");
    EXPECT_EQ(ErrorOf([&] { ds.SetFilter("Codigo = 1 or [Nome X] = 'a'"); }), "Field Nome X not found");
    EXPECT_EQ(WalkCodes(ds), (std::vector<int>{5, 6}));

    // Nesting is bounded instead of running the parser out of stack.
    EXPECT_EQ(ErrorOf([&] { ds.SetFilter(std::string(100000, '(')); }), "Illegal filter expression");
    std::string deepNot;
    for (int i = 0; i < 100000; ++i) deepNot += "NOT ";
    EXPECT_EQ(ErrorOf([&] { ds.SetFilter(deepNot + "Codigo = 1"); }), "Illegal filter expression");

    // A field name is checked when the filter is switched on, before any row is hidden.
    TTestDataSet off;
    FillSample(off);
    off.Open();
    off.SetFiltered(false);
    EXPECT_EQ(ErrorOf([&] { off.SetFilter("Nada = 1"); }), "Field Nada not found");
    EXPECT_EQ(off.Filter(), "");
    EXPECT_EQ(off.RecordCount(), 6);

    // On a closed dataset the syntax is checked at once, the names at open.
    TTestDataSet closed;
    FillSample(closed);
    EXPECT_EQ(ErrorOf([&] { closed.SetFilter("Codigo ="); }), "Illegal filter expression");
    closed.SetFilter("Nada = 1");
    closed.SetFiltered(true);
    EXPECT_EQ(ErrorOf([&] { closed.Open(); }), "Field Nada not found");
    EXPECT_FALSE(closed.Active());
    closed.SetFiltered(false);
    closed.Open();
    EXPECT_EQ(closed.RecordCount(), 6) << "a bad text that is not in force does not stop the open";
    EXPECT_EQ(ErrorOf([&] { closed.SetFiltered(true); }), "Field Nada not found");
    EXPECT_FALSE(closed.Filtered());
    EXPECT_EQ(closed.RecordCount(), 6);
}

TEST(FilterText, EachRowIsCheckedOnceUntilItChanges) {
    TTestDataSet ds;
    FillSample(ds);
    int checks = 0;
    ds.OnFilterRecord = [&](TDataSet&, bool&) { ++checks; };
    ds.SetFilter("Valor > 2");
    ds.SetFiltered(true);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(checks, 6);
    for (int pass = 0; pass < 3; ++pass) Walk(ds, "Codigo");
    ds.Last();
    ds.Prior();
    EXPECT_EQ(checks, 6) << "walking reads the kept results";

    // A posted row is checked again, and only that row.
    ds.First();
    ds.Edit();
    ds.FieldByName("Valor").SetAsFloat(10);
    ds.Post();
    EXPECT_EQ(checks, 7);

    // New options or a new text: every row again.
    ds.SetFilterOptions(foCaseInsensitive);
    EXPECT_EQ(checks, 13);
    ds.SetFilter("Valor > 4");
    EXPECT_EQ(checks, 19);
    ds.SetFilter("Valor > 4");
    EXPECT_EQ(checks, 19) << "the same text changes nothing";
}

TEST(FilterText, VisibleCountAndOrderNumbersFollowEveryChange) {
    TTestDataSet ds;
    FillSample(ds);
    ds.Open();
    ds.SetFilter("Nome <> 'CANCELADO'");
    ds.SetFiltered(true);
    EXPECT_EQ(WalkCodes(ds), (std::vector<int>{1, 2, 3, 4, 5, 6}));

    // Post a row out of the filter: the cursor goes to the next visible row.
    ds.First();
    ds.Next();
    ds.Edit();
    ds.FieldByName("Nome").SetAsString("CANCELADO");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 3);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(WalkCodes(ds), (std::vector<int>{1, 3, 4, 5, 6}));

    // A new row that passes is counted where it was put.
    ds.First();
    ds.Insert();
    ds.FieldByName("Codigo").SetAsInteger(7);
    ds.FieldByName("Nome").SetAsString("NOVO");
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(WalkCodes(ds), (std::vector<int>{7, 1, 3, 4, 5, 6}));

    // One that does not pass is written and hidden at once.
    ds.Append();
    ds.FieldByName("Codigo").SetAsInteger(8);
    ds.FieldByName("Nome").SetAsString("CANCELADO");
    ds.Post();
    EXPECT_EQ(WalkCodes(ds), (std::vector<int>{7, 1, 3, 4, 5, 6}));

    ds.First();
    ds.Delete();
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(WalkCodes(ds), (std::vector<int>{1, 3, 4, 5, 6}));

    ds.SetFilter("Nome <> 'CANCELADO' and Codigo <> 4");
    EXPECT_EQ(WalkCodes(ds), (std::vector<int>{1, 3, 5, 6}));
    ds.SetFilterOptions(foCaseInsensitive);
    ds.SetFilter("Nome <> 'ana*'");
    EXPECT_EQ(WalkCodes(ds), (std::vector<int>{2, 3, 4, 6, 8}));
    ds.SetFiltered(false);
    EXPECT_EQ(WalkCodes(ds), (std::vector<int>{1, 2, 3, 4, 5, 6, 8}));
}

// The sale list of the lookup, on the server: cancelled sales are hidden,
// the filter is checked again after a refresh, a sale marked cancelled
// leaves the list at once.
using FilterServerTest = MyDataSetTest;

TEST_F(FilterServerTest, CancelledSalesAreHidden) {
    Exec(
        "CREATE TABLE saida (Codigonota INT NOT NULL AUTO_INCREMENT PRIMARY KEY, Cliente VARCHAR(50),"
        " tipopagamento VARCHAR(35), nfce INT NULL)");
    Exec(
        "INSERT INTO saida VALUES (11, 'ANA', 'CANCELADO', NULL), (12, 'BRUNO', 'DINHEIRO', NULL),"
        " (13, 'CARLA', 'CANCELADO', NULL), (14, 'DORA', NULL, NULL), (15, 'EVA', 'CARTAO', NULL)");
    auto q = Query("select * from saida where ((nfce is null) or (nfce =\"\")) order by codigonota ", "MySaida");
    q->SetFilter("Tipopagamento <> 'CANCELADO' ");
    q->SetFiltered(true);
    q->Open();
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(q->FieldByName("Codigonota").AsInteger(), 12) << "First lands on the first row shown";
    EXPECT_EQ(WalkCodes(*q, "Codigonota"), (std::vector<int>{12, 14, 15})) << "a NULL payment stays visible";

    // Marking a sale cancelled hides it; the UPDATE still goes out.
    q->First();
    q->Edit();
    q->FieldByName("tipopagamento").SetAsString("CANCELADO");
    q->Post();
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("Codigonota").AsInteger(), 14);
    EXPECT_EQ(Scalar("select tipopagamento from saida where Codigonota = 12"), "CANCELADO");

    // Another client changes the table: a refresh checks every row again.
    Exec("UPDATE saida SET tipopagamento = 'PIX' WHERE Codigonota = 11");
    q->Refresh();
    EXPECT_EQ(WalkCodes(*q, "Codigonota"), (std::vector<int>{11, 14, 15}));
    // Every sale cancelled: nothing to show, First and Eof together.
    Exec("UPDATE saida SET tipopagamento = 'CANCELADO'");
    q->Refresh();
    EXPECT_EQ(q->RecordCount(), 0);
    EXPECT_TRUE(q->Eof());
    EXPECT_TRUE(q->IsEmpty());
}

TEST(FilterWildcards, Patterns) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    const std::vector<Case> cases = {
        {"", "", true},          {"", "*", true},        {"", "_", false},        {"abc", "abc", true},
        {"abc", "a*", true},     {"abc", "*c", true},    {"abc", "*b*", true},    {"abc", "a_c", true},
        {"abc", "a_", false},    {"abc", "%%%", true},   {"abcbc", "a*bc", true}, {"abcbd", "a*bc", false},
        {"aaaab", "*a*b", true}, {"ab", "a*b*c", false}, {"a*c", "a*c", true},    {"abc", "ABC", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesWildcards(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
    }
}

}  // namespace
}  // namespace nota::test
