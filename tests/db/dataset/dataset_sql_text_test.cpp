// Statement texts as the dataset layer reads and writes them: parameters,
// the added condition, identifier quoting, and the parameter list that
// survives a change of text, and the field name lists of the properties.
#include <gtest/gtest.h>

#include "db/dataset/dataset_error.h"
#include "db/dataset/field_name_list.h"
#include "db/dataset/identifier.h"
#include "db/param_lexer.h"
#include "db/dataset/params_list.h"
#include "db/dataset/sql_condition.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

// Each case gives raw SQL, the text expected after each parameter becomes "?", and the names in
// order of appearance. A name after ":" may be a bare word, an "@" word, digits, a keyword, or a
// double-quoted or backquoted text with its quotes dropped. Colons inside strings, backquotes and
// comments are left alone. ":=", ": b", ":(c)" and "::" are no parameters. An unterminated string
// or comment hides every colon after it.
TEST(SqlParams, FoundOutsideStringsAndComments) {
    struct Case {
        const char* sql;
        const char* text;  // with the parameters replaced by "?"
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"SELECT * FROM saida\r\nWhere (codigonota=:Mcodigonota)\r\n",
         "SELECT * FROM saida\r\nWhere (codigonota=?)\r\n",
         {"Mcodigonota"}},
        {"select * from saida where ((nfce is null) or (nfce =\"\")) and codigonota LIKE('12%') order by codigonota ",
         "select * from saida where ((nfce is null) or (nfce =\"\")) and codigonota LIKE('12%') order by codigonota ",
         {}},
        {"a=:x and b=:@var and c=:\"my param\" and d=:`other one` and e=:1 and f=:select",
         "a=? and b=? and c=? and d=? and e=? and f=?",
         {"x", "@var", "my param", "other one", "1", "select"}},
        {"'a:b' \"c:d\" `e:f` /* :g */ # :h\n-- :i\nx=:j", "'a:b' \"c:d\" `e:f` /* :g */ # :h\n-- :i\nx=?", {"j"}},
        {"'it\\'s :no' and 'x\\\\' = :yes", "'it\\'s :no' and 'x\\\\' = ?", {"yes"}},
        {"1--:p", "1--?", {"p"}},  // "--" without a blank is no comment
        {"@a:=1, : b, :(c), x::", "@a:=1, : b, :(c), x::", {}},
        {"'unterminated :x", "'unterminated :x", {}},
        {"/* open :x", "/* open :x", {}},
    };
    // A case that fails reports its input SQL through the streamed message.
    for (const auto& c : cases) {
        const TParsedSql parsed = ParseSqlParams(c.sql);
        EXPECT_EQ(parsed.Text, c.text) << c.sql;
        EXPECT_EQ(parsed.Names, c.names) << c.sql;
        // ASSERT rather than EXPECT, so the offset loop below never runs when the placeholder and
        // name counts differ.
        ASSERT_EQ(parsed.Placeholders.size(), c.names.size()) << c.sql;
        // Each offset indexes the rewritten Text, not the input, so with one "?" replacing
        // ":Mcodigonota" the offset lands on the "?".
        for (size_t at : parsed.Placeholders) EXPECT_EQ(parsed.Text[at], '?') << c.sql;
    }
}

// Without a WHERE, "WHERE c = :p " is added before the first outer ORDER BY, GROUP BY, HAVING,
// LIMIT, FOR UPDATE or LOCK, or at the end if none is found. With a WHERE, the old condition is
// wrapped in parentheses and " AND c = :p" follows. Keywords inside subqueries, strings and
// comments are skipped. The expected strings are byte-exact, down to the "\r" and the spacing.
TEST(SqlCondition, GoesBeforeTheFirstLaterClauseAtTheOuterLevel) {
    struct Case {
        const char* sql;
        const char* expected;
    };
    const Case cases[] = {
        {"Select * From Produto\r\n", "Select * From Produto\rWHERE c = :p "},
        {"SELECT * FROM t WHERE a=1", "SELECT * FROM t WHERE (a=1) AND c = :p "},
        {"SELECT * FROM t WHERE a=1 ORDER BY x", "SELECT * FROM t WHERE (a=1 ) AND c = :p ORDER BY x"},
        {"SELECT * FROM t\r\nWHERE\r\n  a=1\r\n", "SELECT * FROM t\r\nWHERE\r(\n  a=1) AND c = :p "},
        {"SELECT * FROM t order by x limit 5", "SELECT * FROM t \rWHERE c = :p order by x limit 5"},
        {"SELECT * FROM (SELECT a FROM u WHERE b=1 ORDER BY a) x GROUP BY a",
         "SELECT * FROM (SELECT a FROM u WHERE b=1 ORDER BY a) x \rWHERE c = :p GROUP BY a"},
        {"SELECT 'order' FROM t /* where */", "SELECT 'order' FROM t /* where */\rWHERE c = :p "},
        {"select * from t where x in (select y from u where z=1) having q>1",
         "select * from t where (x in (select y from u where z=1) ) AND c = :p having q>1"},
        {"SELECT * FROM t FOR UPDATE", "SELECT * FROM t \rWHERE c = :p FOR UPDATE"},
        {"SELECT * FROM t LOCK IN SHARE MODE", "SELECT * FROM t \rWHERE c = :p LOCK IN SHARE MODE"},
    };
    for (const auto& c : cases) EXPECT_EQ(AddWhereCondition(c.sql, "c = :p"), c.expected) << c.sql;
}

// Names made of letters, digits, "_", "$", "#" and "@" that do not start with a digit stay bare.
// Any other name is backquoted, with an inner backquote doubled. quoteAll quotes every name.
TEST(Identifier, QuotedOnlyWhenNeeded) {
    struct Case {
        const char* name;
        bool quoteAll;
        const char* expected;
    };
    const Case cases[] = {
        {"setup_i", false, "setup_i"},   {"Codigo$#@", false, "Codigo$#@"},
        {"1tabela", false, "`1tabela`"}, {"minha tabela", false, "`minha tabela`"},
        {"a-b", false, "`a-b`"},         {"a\xE7\xE3o", false, "`a\xE7\xE3o`"},
        {"saida", true, "`saida`"},      {"a`b", false, "`a``b`"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteIdentifier(c.name, c.quoteAll), c.expected) << c.name;
        // UnquoteIdentifier must undo every quoting above, doubled backquotes included.
        EXPECT_EQ(UnquoteIdentifier(QuoteIdentifier(c.name, c.quoteAll)), c.name) << c.name;
    }
}

TEST(Params, RebuildKeepsTheValuesOfSurvivingNames) {
    TParams params;
    // Names are matched without regard to case, so "Codigo" and "codigo" make one parameter.
    params.Rebuild({"Codigo", "Nome", "codigo"});
    ASSERT_EQ(params.Count(), 2) << "one parameter per name";
    params.ParamByName("CODIGO").SetAsFloat(12);
    params.ParamByName("nome").SetAsString("x");

    // The new list sets the order. A value and type survive under a name matched without case; a
    // new name starts as ftUnknown and null; a name not in the list is dropped.
    params.Rebuild({"Data", "codigo"});
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params[0].Name, "Data");
    EXPECT_EQ(params[0].DataType, TFieldType::ftUnknown);
    EXPECT_TRUE(params[0].Value.IsNull());
    EXPECT_EQ(params[1].DataType, TFieldType::ftFloat);
    EXPECT_EQ(params[1].Value.AsFloat(), 12);
    EXPECT_EQ(params.FindParam("Nome"), nullptr);

    // A name used twice in the text gets its value at both places.
    const TDbParams values = params.ForPlaceholders({"codigo", "Data", "CODIGO", "sumiu"});
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].Value.AsFloat(), 12);
    EXPECT_EQ(values[2].Value.AsFloat(), 12);
    // An unknown name gives a null entry, not an error, so the count still matches the
    // placeholders.
    EXPECT_TRUE(values[3].Value.IsNull());

    // With an owner name given, the error message is prefixed by that name and a colon.
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { params.ParamByName("sumiu", "MyQuery1"); }),
              "MyQuery1: Parameter 'sumiu' not found");
}

// Names are split only at ";" and trimmed of blanks and tabs. Empty names are dropped unless
// keepEmpty is set; with keepEmpty, an empty list gives one empty name.
TEST(FieldNameList, SplitAtSemicolonsTrimmedEmptyOnesKeptOnlyWhenAsked) {
    struct Case {
        const char* list;
        std::vector<std::string> names;
        std::vector<std::string> kept;  // keepEmpty
    };
    const Case cases[] = {
        {"codigo", {"codigo"}, {"codigo"}},
        {" codigo ; nome;;loja ;", {"codigo", "nome", "loja"}, {"codigo", "nome", "", "loja", ""}},
        {"", {}, {""}},
        {"a,b; \tc", {"a,b", "c"}, {"a,b", "c"}},  // only ";" separates
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitFieldNames(c.list), c.names) << c.list;
        EXPECT_EQ(SplitFieldNames(c.list, true), c.kept) << c.list;
    }
}

}  // namespace
}  // namespace nota::test
