/*
 * Checks number text under the Brazilian settings installed before each test: FloatToStr's general
 * form, FormatFloat masks, FormatMoney, and parsing with StrToFloat and the StrToInt family.
 * Formatting rounds half away from zero on the value as written in decimal, and parsing accepts
 * only the decimal separator of the settings in use.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/exceptions.h"
#include "core/locale.h"
#include "core/numfmt.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

class NumFmtTest : public ::testing::Test {
protected:
    void SetUp() override { SetFormatSettings(BrazilianFormatSettings()); }
};

TEST_F(NumFmtTest, GeneralFormat) {
    struct Case {
        double v;
        const char* text;
    };
    // The general form keeps at most 15 significant digits, which hides the binary noise in 0.1 +
    // 0.2 and leaves fifteen threes for 1/3; negative zero prints as 0 and trailing zeros are
    // dropped.
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {3, "3"},
        {1.5, "1,5"},
        {-2.25, "-2,25"},
        {1234567, "1234567"},
        {0.1 + 0.2, "0,3"},
        {123456789012345.0, "123456789012345"},
        {1.0 / 3, "0,333333333333333"},
        {19.9, "19,9"},
        {100.10, "100,1"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.text) << c.v;
    // A default TFormatSettings uses '.' as the decimal separator.
    TFormatSettings dot;
    EXPECT_EQ(FloatToStr(1.5, dot), "1.5");
}

TEST_F(NumFmtTest, MasksTable) {
    struct Case {
        const char* mask;
        double v;
        const char* text;
    };
    // Rounding acts on the decimal literal, so 2.675 and 1.005, held slightly below in binary,
    // still round up, and a carry can add a digit group, as 999.995 gives 1.000,00. A second
    // section serves negatives and prints no minus, a third serves values that round to zero; an
    // empty second section falls back to the first with a minus. Integer digits beyond the mask's
    // places are all shown, and literals such as '-' sit between the digits.
    const Case cases[] = {
        // grouping and decimals
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", 0.5, "0,50"},
        {"#,##0.00", 999.995, "1.000,00"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"#,##0.00", 100, "100,00"},
        {"#,##0.00", 1000, "1.000,00"},
        {"#,##0", 1234567, "1.234.567"},
        // half away from zero, on the decimal value people see
        {"0.00", 2.675, "2,68"},
        {"0.00", 1.005, "1,01"},
        {"0.00", 0.125, "0,13"},
        {"0.00", -0.125, "-0,13"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.49, "0"},
        // "#" shows nothing where there is no digit, "0" always a digit
        {"#.##", 5, "5"},
        {"#.##", 0.5, ",5"},
        {"0.0#", 1.2, "1,2"},
        {"0.0#", 1.234, "1,23"},
        {"000", 7, "007"},
        {"#", 0, ""},
        {"00", 1234, "1234"},
        // literal text, quoted and not
        {"R$ #,##0.00", 12.3, "R$ 12,30"},
        {"\"Total: \"0.00", 4, "Total: 4,00"},
        {"'#'0", 4, "#4"},
        {"000-000", 12345, "012-345"},
        {"0.00 'kg'", 1.5, "1,50 kg"},
        // sections
        {"0.00;(0.00)", -4.5, "(4,50)"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"0.00;;'zero'", -3, "-3,00"},
        {"0.00;(0.00);'zero'", -0.001, "zero"},
        {"0.00;", -1, "-1,00"},
        {"0.00", -0.001, "0,00"},  // never "-0,00"
        // empty mask: general format
        {"", 12.5, "12,5"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.v), c.text) << c.mask << " " << c.v;
}

TEST_F(NumFmtTest, MasksUseTheLocaleSeparators) {
    TFormatSettings us;
    us.DecimalSeparator = '.';
    us.ThousandSeparator = ',';
    // The ',' and '.' in a mask stand for grouping and decimals and print as the separators of the
    // settings passed in.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, us), "1,234.50");
}

TEST_F(NumFmtTest, MoneyFollowsTheLocale) {
    TFormatSettings br = BrazilianFormatSettings();
    // Under the Brazilian settings the symbol leads with a space, a minus goes before the symbol,
    // and a value that rounds to zero has no minus.
    EXPECT_EQ(FormatMoney(7.5, br), "R$ 7,50");
    EXPECT_EQ(FormatMoney(1234567.455, br), "R$ 1.234.567,46");
    EXPECT_EQ(FormatMoney(-2, br), "-R$ 2,00");
    EXPECT_EQ(FormatMoney(-0.001, br), "R$ 0,00");  // nothing left to be negative
    TFormatSettings us;                             // "$1,234.50", symbol after in the other layouts
    EXPECT_EQ(FormatMoney(1234.5, us), "$1,234.50");
    // Layout 3 puts the amount first and the symbol after a space; with 0 decimals 1234.5 rounds
    // half away from zero to 1,235.
    us.CurrencyFormat = 3;
    us.CurrencyString = "EUR";
    us.CurrencyDecimals = 0;
    EXPECT_EQ(FormatMoney(1234.5, us), "1,235 EUR");
}

TEST_F(NumFmtTest, StrToFloat) {
    struct Case {
        const char* text;
        double v;
    };
    // Blanks around the number, a sign, an exponent, and a missing integer or fraction part are
    // accepted, with the comma as separator.
    const Case cases[] = {
        {"1,50", 1.5}, {" -2,5 ", -2.5}, {"+3", 3}, {"1,5E2", 150}, {"2e-1", 0.2}, {",5", 0.5}, {"5,", 5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.v) << c.text;
    // A point is not the decimal separator here, so 1.5 fails; a lone separator, an exponent
    // without digits, inner blanks and a doubled sign fail too, each quoting the text in the
    // message.
    for (const char* bad : {"", "x", "1.5", "1,5,0", "1e", "--1", "1 000", "e5", ","}) {
        EXPECT_EQ(ErrorOf<EConvertError>([&] { StrToFloat(bad); }),
                  std::string("'") + bad + "' is not a valid floating point value");
    }
}

TEST_F(NumFmtTest, StrToInt) {
    struct Case {
        const char* text;
        int32_t v;
    };
    // $ and 0x introduce hexadecimal in any letter case, and $FFFFFFFF wraps to -1 as a 32-bit
    // pattern, yet decimal 2147483648 is refused as out of range.
    const Case cases[] = {
        {"3306", 3306},
        {"$CEA", 3306},
        {"0x0CEA", 3306},
        {"0XcEa", 3306},
        {"-17", -17},
        {"+5", 5},
        {" 12", 12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.v) << c.text;
    // A leading blank is accepted but a trailing one is not, unlike StrToFloat; a prefix with no
    // digits fails.
    for (const char* bad : {"", "abc", "12a", "2147483648", "$", "0x", "1.0", "12 "}) {
        int32_t v;
        EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
    }
    EXPECT_EQ(ErrorOf<EConvertError>([] { StrToInt("abc"); }), "'abc' is not a valid integer value");
    // StrToIntDef returns the default instead of throwing.
    EXPECT_EQ(StrToIntDef("abc", 9), 9);
    // The 64-bit parse reaches both ends of the int64 range.
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
}

}  // namespace
}  // namespace nota::test
