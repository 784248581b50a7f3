// The expression language: values, precedence and the rewriting of "-" and
// "/", functions, aggregates and the error values, including hostile texts.
#include <gtest/gtest.h>

#include <string>

#include "report/report.h"
#include "report_fixtures.h"

namespace nota::test {
namespace {

// Kind and text are checked separately, so the right text with the wrong kind still fails: 12/3*2
// must give 8 as Floating, not as Integer.
struct Case {
    const char* expression;
    TRptResultKind kind;
    const char* text;  // the value as AsText() gives it (pt_BR), or the error message
};

// Makes gtest name a failing parameter by its expression instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.expression; }

class EvaluatorTable : public ::testing::TestWithParam<Case> {};

TEST_P(EvaluatorTable, GivesTheValue) {
    const Case& c = GetParam();
    test::TSaleItems items;
    // One record: codigonota 12 and produto ARROZ, plus two numbers whose product, 21, the field
    // case VendaGrupo.Preco * VendaGrupo.Qt expects.
    items.AddItem(12, "ARROZ", 2, 10.5);
    items.Open();
    TRptEnvironment env;
    // PAGENUMBER stands for 3, so PAGENUMBER*2 gives 6. SELF refers to itself, and the evaluator
    // must report that as a recursive call instead of expanding it forever.
    env.SetExpression("PAGENUMBER", "3");
    env.SetExpression("SELF", "SELF + 1");
    TRptEvaluator ev;
    ev.SetDataSets({&items});
    ev.SetEnvironment(&env);
    // The expression goes through Ansi and the result through Cp1252ToUtf8, so table entries such
    // as UPPER('ação') can be written as UTF-8 text.
    ev.Prepare(Ansi(c.expression));
    TRptResult r = ev.Value();
    EXPECT_EQ(KindName(r.Kind), KindName(c.kind)) << c.expression << " gave " << r.AsText();
    EXPECT_EQ(Cp1252ToUtf8(r.AsText()), c.text) << c.expression;
}

using K = TRptResultKind;
// "-" and "/" group from the left: 10-4-3 is (10-4)-3 = 3, not 10-(4-3) = 9, and "/" gives
// Floating even when the division is exact. On integers, and/or work bit by bit: 6 and 3 is 110 &
// 011 = 2, and 6 or 3 is 7. An integer literal too large for Integer becomes Floating, as 1E+20
// shows, while 1e999 is rejected. The empty expression gives a one-blank string, not an error.
INSTANTIATE_TEST_SUITE_P(
    Values, EvaluatorTable,
    ::testing::Values(
        // precedence and left-to-right grouping
        Case{"2+3*4", K::Integer, "14"}, Case{"10-4-3", K::Integer, "3"}, Case{"10-4+3", K::Integer, "9"},
        Case{"12/3*2", K::Floating, "8"}, Case{"7/2", K::Floating, "3,5"}, Case{"DIV(7,2)", K::Integer, "3"},
        Case{"(2+3)*4", K::Integer, "20"}, Case{"-3+4", K::Integer, "1"}, Case{"+5", K::Integer, "5"},
        Case{"2*3-1", K::Integer, "5"}, Case{"1.5+1", K::Floating, "2,5"},
        // strings and mixtures
        Case{"'abc'+1", K::String, "abc1"}, Case{"'a'+'b'", K::String, "ab"}, Case{"1+2.5", K::Floating, "3,5"},
        Case{"'abc'<'abd'", K::Boolean, "True"}, Case{"2.0=2", K::Boolean, "True"}, Case{"3>=4", K::Boolean, "False"},
        Case{"3<>4", K::Boolean, "True"},
        // Booleans
        Case{"not (1=1)", K::Boolean, "False"}, Case{"not 5", K::Error, "Invalid use of NOT"},
        Case{"(1=1) and (2=3)", K::Boolean, "False"}, Case{"(1=1) or (2=3)", K::Boolean, "True"},
        Case{"6 and 3", K::Integer, "2"}, Case{"6 or 3", K::Integer, "7"}, Case{"TRUE=FALSE", K::Boolean, "False"},
        Case{"TRUE<FALSE", K::Error, "Operator < is not compatible with boolean expressions"},
        Case{"1.5 or 2.5", K::Error, "Operator OR is not compatible with numeric expressions"},
        Case{"'a' and 'b'", K::Error, "Operator AND is not compatible with string expressions"},
        Case{"TRUE+TRUE", K::Error, "Cannot add boolean expressions"},
        Case{"'a'-'b'", K::Error, "Cannot subtract string expressions"},
        Case{"'a'*'b'", K::Error, "Cannot multiply string expressions"},
        Case{"'a'/'b'", K::Error, "Cannot divide string expressions"}, Case{"1/0", K::Error, "Cannot divide by 0"},
        // functions
        Case{"TYPEOF(1.5)", K::String, "FLOAT"}, Case{"TYPEOF('x')", K::String, "STRING"},
        Case{"TYPEOF(1/0)", K::String, "ERROR"}, Case{"IF(1<2,'sim','nao')", K::String, "sim"},
        Case{"IF(1,2,3)", K::Error, "Wrong arguments for IF"}, Case{"STR(2.5)", K::String, "2,5"},
        Case{"STR('x')", K::Error, "Conversion error"}, Case{"UPPER('ação')", K::String, "AÇÃO"},
        Case{"UPPER()", K::Error, "Missing argument for UPPER"}, Case{"PRETTY('mARIA')", K::String, "Maria"},
        Case{"COPY('abcdef',0,3)", K::String, "abc"}, Case{"COPY('abcdef',3,2)", K::String, "cd"},
        Case{"INT(-2.7)", K::Integer, "-2"}, Case{"FRAC(2.25)", K::Floating, "0,25"},
        Case{"SQRT(16)", K::Floating, "4"}, Case{"SQRT(-1)", K::Error, "Invalid argument to SQRT function"},
        Case{"DIV(7,0)", K::Error, "Division by Zero"}, Case{"DIV('a',1)", K::Error, "Wrong arguments for DIV"},
        Case{"FORMATNUMERIC('#,##0.00',1234.5)", K::String, "1.234,50"},
        Case{"TRUE(1)", K::Error, "Too many arguments"}, Case{"COUNT(1)", K::Error, "COUNT - Too many arguments"},
        // fields and names
        Case{"VendaGrupo.Preco * VendaGrupo.Qt", K::Floating, "21"}, Case{"[produto]", K::String, "ARROZ"},
        Case{"vendagrupo.CODIGONOTA", K::Integer, "12"}, Case{"produto+'!'", K::String, "ARROZ!"},
        Case{"VendaGrupo.Nada", K::Error, "Unknown function : VendaGrupo.Nada"}, Case{"PAGENUMBER*2", K::Integer, "6"},
        Case{"SELF", K::Error, "Recursive calls not allowed"}, Case{"FOO(1)", K::Error, "Unknown function : FOO"},
        Case{"SUM(VendaGrupo.Qt)", K::Integer, "0"},
        // malformed and hostile texts
        Case{"(1+2", K::Error, "Missing )"}, Case{"'abc", K::Error, "Missing '"}, Case{"[qt", K::Error, "Missing ]"},
        Case{"1+2)", K::Error, "Illegal character in numeric contant \"2)\""},
        Case{"12abc", K::Error, "Illegal character in numeric contant \"12abc\""},
        Case{"#", K::Error, "Error in expression : #"},
        Case{"1=2=3", K::Error, "Illegal character in numeric contant \"2=3\""},
        Case{"99999999999999999999", K::Floating, "1E+20"},
        Case{"1e999", K::Error, "Illegal character in numeric contant \"1e999\""}, Case{"", K::String, " "}));

// Ten thousand nested parentheses, a sum of 10001 terms and an unclosed run must each return an
// error value. The long sum reports "Expression too complex" instead of 10001.
TEST(Evaluator, HostileNestingGivesAnErrorNotACrash) {
    TRptEvaluator ev;
    std::string deep(10000, '(');
    deep += "1";
    deep += std::string(10000, ')');
    ev.Prepare(deep);
    EXPECT_TRUE(ev.Value().IsError());
    std::string longSum = "1";
    for (int i = 0; i < 10000; ++i) longSum += "+1";
    ev.Prepare(longSum);
    EXPECT_EQ(ev.Value().StrValue, "Expression too complex");
    std::string unbalanced(10000, '(');
    ev.Prepare(unbalanced);
    EXPECT_EQ(ev.Value().StrValue, "Missing )");
}

// Value throws only before Prepare, after Unprepare, and on Integer overflow. Both 2147483647+1
// and 65536*65536 (2^32) pass the 32-bit maximum of 2147483647. A Floating operand turns the same
// sum into a Floating result instead.
TEST(Evaluator, RaisesOnlyWhenUnpreparedOrOnIntegerOverflow) {
    TRptEvaluator ev;
    EXPECT_THROW(ev.Value(), ERptEvaluatorError);
    ev.Prepare("2147483647+1");
    EXPECT_THROW(ev.Value(), EIntOverflow);
    ev.Prepare("65536*65536");
    EXPECT_THROW(ev.Value(), EIntOverflow);
    ev.Prepare("2147483647.0+1");
    EXPECT_EQ(ev.Value().Kind, TRptResultKind::Floating);
    ev.Unprepare();
    EXPECT_THROW(ev.Value(), ERptEvaluatorError);
}

TEST(Evaluator, StringsAreCutAt255) {
    TRptEvaluator ev;
    // Joining the two 200-character strings would give 400 characters; the result is cut to 255.
    ev.Prepare("'" + std::string(200, 'a') + "'+'" + std::string(200, 'b') + "'");
    EXPECT_EQ(ev.Value().StrValue.size(), 255u);
}

TEST(Evaluator, ANameStartingWithNotIsAName) {
    test::TSaleItems items;
    items.FieldDefs().Add("notas", TFieldType::ftInteger);
    items.Open();
    TRptEvaluator ev;
    ev.SetDataSets({&items});
    // The name "notas" begins with "not" and must resolve to the Integer field, not to the NOT
    // operator followed by "as".
    ev.Prepare("notas");
    EXPECT_EQ(ev.Value().Kind, TRptResultKind::Integer);
}

// Aggregates take in a record only in aggregate mode; Reset starts them over.
TEST(Evaluator, AggregatesAccumulateAndReset) {
    test::TSaleItems items;
    items.AddItem(1, "A", 2, 1.5);
    items.AddItem(1, "B", 3, 2.0);
    items.AddItem(1, "C", 5, 4.0);
    items.Open();
    // Worked totals over the three rows: 2+3+5 = 10; 2*1.5 + 3*2.0 + 5*4.0 = 29; 10/3 for AVERAGE;
    // 1+1+1 = 3 for codigonota. SUM(1)+SUM(2) adds the constants once per row, giving 3 + 6 = 9.
    // MIN works on strings, so "A" is the smallest.
    struct Agg {
        const char* expr;
        const char* afterAll;
    } table[] = {
        {"SUM(VendaGrupo.Qt)", "10"},
        {"SUM(VendaGrupo.Qt*VendaGrupo.Preco)", "29"},
        {"COUNT", "3"},
        {"MAX(VendaGrupo.Preco)", "4"},
        {"MIN(produto)", "A"},
        {"AVERAGE(VendaGrupo.Qt)", "3,33333333333333"},
        {"SUM(codigonota)", "3"},
        {"SUM(produto)", "Wrong arguments for SUM"},
        {"SUM(1)+SUM(2)", "9"},
    };
    for (const Agg& a : table) {
        TRptEvaluator ev;
        ev.SetDataSets({&items});
        ev.Prepare(a.expr);
        EXPECT_TRUE(ev.HasAggregate()) << a.expr;
        // Each Aggregate call takes in the current record; Value alone never does, as the repeated
        // check proves.
        for (items.First(); !items.Eof(); items.Next()) ev.Aggregate();
        EXPECT_EQ(ev.Value().AsText(), a.afterAll) << a.expr;
        EXPECT_EQ(ev.Value().AsText(), a.afterAll) << a.expr << " (Value does not take in)";
        ev.Reset();
        // After Reset, every case reads "0", including the string minimum and the SUM error.
        EXPECT_EQ(ev.Value().AsText(), "0") << a.expr << " after Reset";
    }
    TRptEvaluator plain;
    plain.Prepare("1+1");
    EXPECT_FALSE(plain.HasAggregate());
}

TEST(Evaluator, GlobalEnvironmentHasTheStartDate) {
    TRptEvaluator ev;
    ev.Prepare("AppStartDate");
    // AppStartDate matches today's DateToStr(Now()) text, so the global environment knows it
    // without any data set or SetEnvironment call.
    EXPECT_EQ(ev.Value().AsText(), DateToStr(Now()));
    ev.Prepare("TYPEOF(AppName)");
    EXPECT_EQ(ev.Value().AsText(), "STRING");
}

TEST(Evaluator, LibraryDescribesItsFunctions) {
    bool found = false;
    // Looks up SUM by name; found makes sure an entry was actually checked rather than passing on
    // an empty loop.
    for (const TRptFunctionInfo& f : RptFunctionLibrary())
        if (std::string(f.Name) == "SUM") {
            found = true;
            // Signature holds the call form and its description, separated by "|".
            EXPECT_STREQ(f.Signature, "SUM(<X>)|Sums the numeric <X>");
            EXPECT_STREQ(f.Category, "3N");
            EXPECT_TRUE(f.IsAggregate);
        }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace nota::test
