/*
 * Checks the conversions between the single-byte code page and UTF-8 or UTF-16, and the text
 * helpers built on that code page: case mapping, comparison, trimming and quoting. Ansi turns the
 * UTF-8 literals into code-page text, so the cases can be written readably.
 */
#include <gtest/gtest.h>

#include "core/text.h"

namespace nota::test {
namespace {

TEST(Cp1252, EveryByteRoundTripsThroughUtf8ExceptTheUnassignedFive) {
    // Every byte goes out to UTF-8 and back; five bytes have no character and map to one fixed
    // sequence that comes back as '?', so only they fail to round-trip.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = Cp1252ToUtf8(one);
        const bool unassigned = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        if (unassigned) {
            EXPECT_EQ(utf8, "\xEF\xBF\xBD") << "byte " << b;
            EXPECT_EQ(Utf8ToCp1252(utf8), "?");
        } else {
            EXPECT_EQ(Utf8ToCp1252(utf8), one) << "byte " << b;
            // The UTF-16 route must round-trip the same bytes.
            EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(one)), one) << "byte " << b;
        }
    }
}

TEST(Cp1252, KnownCharacters) {
    struct Case {
        const char* ansi;
        const char* utf8;
    };
    const Case cases[] = {
        {"\x80", "€"},
        {"\x8A", "Š"},
        {"\x9F", "Ÿ"},
        {"\xE7\xE3o", "ção"},
        {"N\xBA da Nota", "Nº da Nota"},
        {"VENDA \xC0 VISTA", "VENDA À VISTA"},
        {"\x93x\x94", "“x”"},
        {"\x96", "–"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.ansi), c.utf8);
        EXPECT_EQ(Ansi(c.utf8), c.ansi);
    }
}

TEST(Cp1252, UnmappableAndMalformedUtf8BecomeTheReplacement) {
    // A character outside the code page becomes '?', as does a truncated sequence, and each byte
    // of an overlong form gives its own '?'.
    EXPECT_EQ(Utf8ToCp1252("a😀b"), "a?b");
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");     // cut sequence
    EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??");  // overlong form
    // The second argument sets the replacement character.
    EXPECT_EQ(Utf8ToCp1252("\xFF"
                           "a",
                           '_'),
              "_a");
    EXPECT_EQ(Utf16ToCp1252(u"\xD83D\xDE00z"), "?z");  // surrogate pair is one character
}

TEST(AnsiCase, UpperAndLowerFollowTheCodePage) {
    // Letters with no single-byte capital, such as ß and µ, and signs such as ÷ and × stay as they
    // are.
    EXPECT_EQ(AnsiUpperCase(Ansi("joão da conceição")), Ansi("JOÃO DA CONCEIÇÃO"));
    EXPECT_EQ(AnsiUpperCase(Ansi("ÿ š œ ž ß ÷ µ")), Ansi("Ÿ Š Œ Ž ß ÷ µ"));
    EXPECT_EQ(AnsiLowerCase(Ansi("ÁÉÍÓÚ Ÿ × Š")), Ansi("áéíóú ÿ × š"));
    EXPECT_EQ(UpperCase(Ansi("ação")), Ansi("AçãO"));  // the ASCII-only variant
    EXPECT_TRUE(AnsiSameText(Ansi("José"), Ansi("JOSÉ")));
    // SameText folds ASCII letters only, so accented letters still differ in case.
    EXPECT_FALSE(SameText(Ansi("José"), Ansi("JOSÉ")));
    EXPECT_TRUE(SameText("Admin.INI", "admin.ini"));
    // AnsiCompareText ignores case and ranks a shorter prefix first.
    EXPECT_LT(AnsiCompareText("abc", "ABD"), 0);
    EXPECT_GT(AnsiCompareText("abcd", "ABC"), 0);
}

TEST(TrimAndQuote, Table) {
    // Trim drops control characters as well as spaces at both ends.
    EXPECT_EQ(Trim(" \t\r\n 123 \x01\x1F "), "123");
    EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // a no-break space is text, not a blank
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(Trim("   "), "");
    // QuotedStr wraps the text in single quotes and doubles each one inside; other characters such
    // as % pass through.
    EXPECT_EQ(QuotedStr("D'AVILA%"), "'D''AVILA%'");
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(QuotedStr("''"), "''''''");
}

}  // namespace
}  // namespace nota::test
