// IndexFieldNames: its syntax and errors, the order of values (NULL first,
// text by letters, case and bytes), DESC, several columns, the cursor
// staying on its row, and the order kept through posts, refreshes and
// reopens.
#include <gtest/gtest.h>

#include "core/text.h"
#include "db/dataset/index_fields.h"
#include "db/dataset/string_collation.h"
#include "local_ops_test_support.h"
#include "my_dataset_test_support.h"

namespace nota::test {
namespace {

std::string Describe(const std::vector<TIndexFieldEntry>& entries) {
    std::string out;
    for (const auto& e : entries) {
        if (!out.empty()) out += " | ";
        out += e.Name;
        out += e.Descending ? " DESC" : " ASC";
        out += e.Mode == TSortCaseMode::CaseInsensitive ? " CIS" : e.Mode == TSortCaseMode::Binary ? " BIN" : " CS";
    }
    return out;
}

TEST(IndexFieldNamesSyntax, EntriesAndErrors) {
    struct Case {
        const char* text;
        const char* parsed;  // or the error
    };
    const std::vector<Case> cases = {
        {"Nome", "Nome ASC CS"},
        {"Nome DESC", "Nome DESC CS"},
        {"nome desc cis", "nome DESC CIS"},
        {"Nome CIS DESC", "Nome DESC CIS"},
        {"Nome Bin", "Nome ASC BIN"},
        {"Nome ASC CS", "Nome ASC CS"},
        {"Nome;Codigo DESC", "Nome ASC CS | Codigo DESC CS"},
        {"Nome , Codigo", "Nome ASC CS | Codigo ASC CS"},
        {";;Nome;;,Codigo;", "Nome ASC CS | Codigo ASC CS"},
        {"CODIGOPRODUTO;", "CODIGOPRODUTO ASC CS"},
        {"[Nome X] DESC", "Nome X DESC CS"},
        {"\"Nome X\" CIS", "Nome X ASC CIS"},
        {"`a;b`", "a;b ASC CS"},
        {"", ""},
        {"   ", ""},
        {" ; , ", ""},
        {"Nome ASC DESC", "Invalid IndexFieldNames format!"},
        {"Nome DESC ASC", "Invalid IndexFieldNames format!"},
        {"Nome DESC DESC", "Invalid IndexFieldNames format!"},
        {"Nome CIS CS", "Invalid IndexFieldNames format!"},
        {"Nome BIN CIS DESC", "Invalid IndexFieldNames format!"},
        {"Nome Codigo", "Invalid IndexFieldNames format!"},
        {"Nome [DESC]", "Invalid IndexFieldNames format!"},
        {"[Nome", "Invalid IndexFieldNames format!"},
        {"[] DESC", "Invalid IndexFieldNames format!"},
    };
    for (const Case& c : cases) {
        std::string got;
        try {
            got = Describe(ParseIndexFieldNames(c.text));
        } catch (const Exception& e) {
            got = e.Message();
        }
        EXPECT_EQ(got, c.parsed) << "text: " << c.text;
    }
}

TEST(TextCollation, LettersThenAccentsThenCase) {
    struct Case {
        const char* a;
        const char* b;
        int caseSensitive;
        int caseInsensitive;
    };
    const std::vector<Case> cases = {
        {"a", "B", -1, -1},                                   // letters before bytes: "B" < "a" as bytes
        {"Zé", "abc", 1, 1},    {"Álvaro", "Bruno", -1, -1},  // an accented capital among the A's
        {"a", "A", -1, 0},                                    // lower case first; the same without case
        {"E", "é", -1, -1},                                   // unaccented first
        {"ÇÃO", "ção", 1, 0},   {"cao", "ção", -1, -1},      {"ab", "abc", -1, -1},
        {"abc", "abd", -1, -1}, {"1", "A", -1, -1},  // digits before letters
        {" x", "0", -1, -1},                         // blanks and signs before digits
        {"", "a", -1, -1},      {"same", "same", 0, 0},
    };
    for (const Case& c : cases) {
        const std::string a = Ansi(c.a), b = Ansi(c.b);
        EXPECT_EQ(CollateText(a, b, false), c.caseSensitive) << c.a << " / " << c.b;
        EXPECT_EQ(CollateText(b, a, false), -c.caseSensitive) << c.b << " / " << c.a;
        EXPECT_EQ(CollateText(a, b, true), c.caseInsensitive) << c.a << " / " << c.b << " (no case)";
    }
}

// Codigo, Nome with NULLs and mixed case, Valor with a NULL and equal values.
void FillFruit(TTestDataSet& ds) {
    SetTestRows(ds, {{1, "banana", 2.0},
                     {2, std::nullopt, 1.0},
                     {3, Ansi("Abacate"), 2.0},
                     {4, "cereja", std::nullopt},
                     {5, Ansi("Ameixa"), 3.0},
                     {6, "Damasco", 1.0},
                     {7, std::nullopt, 5.0},
                     {8, Ansi("água"), 4.0}});
}

TEST(IndexFieldNamesOrder, ValuesNullsDirectionsAndModes) {
    struct Case {
        const char* index;
        std::vector<int> codes;
    };
    const std::vector<Case> cases = {
        {"Codigo DESC", {8, 7, 6, 5, 4, 3, 2, 1}},
        // NULL first; text by letters, lower case first, accents after.
        {"Nome", {2, 7, 3, 8, 5, 1, 4, 6}},
        // Bytes: capitals before small letters, accented letters last.
        {"Nome BIN", {2, 7, 3, 5, 6, 1, 4, 8}},
        // DESC CIS: reversed without regard to case, NULLs last.
        {"Nome DESC CIS", {6, 4, 1, 5, 8, 3, 2, 7}},
        {"Nome CIS DESC", {6, 4, 1, 5, 8, 3, 2, 7}},
        // Several columns; equal Valor rows ordered by the second entry.
        {"Valor;Nome", {4, 2, 6, 3, 1, 5, 8, 7}},
        {"Valor DESC, Nome DESC", {7, 8, 5, 1, 3, 6, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        TTestDataSet ds;
        FillFruit(ds);
        ds.Open();
        ds.SetIndexFieldNames(c.index);
        EXPECT_EQ(WalkCodes(ds), c.codes);
        // The same order when the text is set before the open.
        TTestDataSet before;
        FillFruit(before);
        before.SetIndexFieldNames(c.index);
        before.Open();
        EXPECT_EQ(WalkCodes(before), c.codes);
    }
}

TEST(IndexFieldNamesOrder, CursorStaysOnItsRowAndBlankRestoresTheLoadedOrder) {
    TTestDataSet ds;
    FillFruit(ds);
    ds.Open();
    ASSERT_TRUE(ds.Locate("Codigo", TVariant::FromInteger(4)));
    ASSERT_EQ(ds.RecNo(), 4);
    ds.SetIndexFieldNames("Nome DESC");
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 4);
    EXPECT_EQ(ds.RecNo(), 2);
    ds.SetIndexFieldNames(" ");
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 4);
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(WalkCodes(ds), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(IndexFieldNamesOrder, ErrorsLeaveTheOrderInForce) {
    TTestDataSet ds;
    FillFruit(ds);
    ds.Open();
    ds.SetIndexFieldNames("Valor DESC; Codigo");
    const std::vector<int> sorted = {7, 8, 5, 1, 3, 2, 6, 4};
    EXPECT_EQ(ErrorOf([&] { ds.SetIndexFieldNames("Nome ASC DESC"); }), "Invalid IndexFieldNames format!");
    EXPECT_EQ(ErrorOf([&] { ds.SetIndexFieldNames("Nome; Preco"); }), "Field Preco not found");
    EXPECT_EQ(ds.IndexFieldNames(), "Valor DESC; Codigo");
    EXPECT_EQ(WalkCodes(ds), sorted);

    // Plain errors, without the dataset's name.
    ds.Name = "MyProduto";
    try {
        ds.SetIndexFieldNames("Preco");
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError&) {
        ADD_FAILURE() << "a dataset error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Field Preco not found");
    }

    // On a closed dataset the column is looked up at open, which it fails.
    TTestDataSet closed;
    FillFruit(closed);
    closed.SetIndexFieldNames("Preco");
    EXPECT_EQ(ErrorOf([&] { closed.Open(); }), "Field Preco not found");
    EXPECT_FALSE(closed.Active());
}

TEST(IndexFieldNamesOrder, PostedAndInsertedRowsTakeTheirPlace) {
    TTestDataSet ds;
    FillFruit(ds);
    ds.Open();
    ds.SetIndexFieldNames("Nome CIS");
    ASSERT_TRUE(ds.Locate("Codigo", TVariant::FromInteger(6)));  // Damasco, last
    ds.Edit();
    ds.FieldByName("Nome").SetAsString("Abricot");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 6) << "the cursor follows the posted row";
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(WalkCodes(ds), (std::vector<int>{2, 7, 3, 6, 8, 5, 1, 4}));

    ds.Append();
    ds.FieldByName("Codigo").SetAsInteger(9);
    ds.FieldByName("Nome").SetAsString("amora");
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 7);
    EXPECT_EQ(WalkCodes(ds), (std::vector<int>{2, 7, 3, 6, 8, 5, 9, 1, 4}));
}

// Against the server: the order is applied again after a refresh and a
// reopen, where the rows come back in the server's order.
using SortServerTest = MyDataSetTest;

TEST_F(SortServerTest, TheOrderIsAppliedAgainAfterRefreshAndReopen) {
    Exec(
        "CREATE TABLE produto (CodigoProduto INT NOT NULL AUTO_INCREMENT PRIMARY KEY, Descricao VARCHAR(50),"
        " Quantidade DOUBLE)");
    Exec("INSERT INTO produto VALUES (10, 'pera', 1), (11, NULL, 2), (12, 'Abacaxi', 3), (13, 'uva', 4)");
    auto q = Query("select * from produto order by CodigoProduto");
    q->SetIndexFieldNames("Descricao DESC CIS");
    q->Open();
    EXPECT_EQ(Walk(*q, "Descricao"), (std::vector<std::string>{"uva", "pera", "Abacaxi", "NULL"}));

    Exec("INSERT INTO produto VALUES (14, 'Zimbro', 5), (15, 'laranja', 6)");
    q->Refresh();
    EXPECT_EQ(q->FieldByName("Descricao").AsString(), "Zimbro") << "the cursor on the first row";
    EXPECT_EQ(Walk(*q, "Descricao"), (std::vector<std::string>{"Zimbro", "uva", "pera", "laranja", "Abacaxi", "NULL"}));

    // A posted change moves the row; the UPDATE goes out by its key.
    ASSERT_TRUE(q->Locate("CodigoProduto", TVariant::FromInteger(12)));
    q->Edit();
    q->FieldByName("Descricao").SetAsString("xique-xique");
    q->Post();
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_EQ(Scalar("select Descricao from produto where CodigoProduto = 12"), "xique-xique");

    q->Close();
    q->Open();
    EXPECT_EQ(Walk(*q, "CodigoProduto"), (std::vector<std::string>{"14", "12", "13", "10", "15", "11"}));
    q->SetIndexFieldNames("");
    EXPECT_EQ(Walk(*q, "CodigoProduto"), (std::vector<std::string>{"10", "11", "12", "13", "14", "15"}));
}

}  // namespace
}  // namespace nota::test
