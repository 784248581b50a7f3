/*
 * Tests the charset layer: the fixed numbering of TMimeChar and its header names, lookup by name,
 * byte order marks, TranscodeText, and the built-in tables. TranscodeText goes through iconv and
 * falls back to those tables for sets iconv has no name for. Several tests walk every set from 0
 * to kMimeCharCount and compare the tables and converter names with the C library, so drift
 * between them shows up here. No conversion tested here fails: malformed input is skipped, and
 * characters the target cannot hold are transliterated, dropped or replaced by an underscore.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "core/text.h"
#include "mail/mime/charset.h"
#include "mail/mime/charset_builtin.h"
#include "mail/mime/charset_convert.h"

namespace nota::test {
namespace {

// Lists the Unicode encoding forms; the table test below uses it to tell which sets must have no
// built-in single-byte table.
bool IsUnicodeForm(TMimeChar set) {
    switch (set) {
        case TMimeChar::UTF_8:
        case TMimeChar::UTF_7:
        case TMimeChar::UTF_7mod:
        case TMimeChar::UCS_2:
        case TMimeChar::UCS_2LE:
        case TMimeChar::UCS_4:
        case TMimeChar::UCS_4LE: return true;
        default: return false;
    }
}

// Enum values double as table positions, so these cases pin both each number and its header name.
// A value with no entry, such as 200, gives the ISO-8859-1 name.
TEST(CharsetNames, FixedPositionsAndHeaderNames) {
    struct Case {
        TMimeChar set;
        int position;
        const char* name;
    };
    const Case cases[] = {
        {TMimeChar::ISO_8859_1, 0, "ISO-8859-1"},  {TMimeChar::ISO_8859_2, 1, "ISO-8859-2"},
        {TMimeChar::CP1250, 13, "WINDOWS-1250"},   {TMimeChar::CP1251, 14, "WINDOWS-1251"},
        {TMimeChar::CP1252, 15, "WINDOWS-1252"},   {TMimeChar::UCS_2, 25, "ISO-10646-UCS-2"},
        {TMimeChar::UCS_4, 26, "ISO-10646-UCS-4"}, {TMimeChar::UTF_8, 27, "UTF-8"},
        {TMimeChar::CP1125, 107, "CP1125"},        {TMimeChar::CP895, 23, "CP-895"},
        {TMimeChar::UTF_7mod, 83, "mUTF-7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.set), c.position) << c.name;
        EXPECT_EQ(CharsetName(c.set), c.name);
    }
    EXPECT_EQ(kMimeCharCount, 108);
    EXPECT_EQ(CharsetName(static_cast<TMimeChar>(200)), "ISO-8859-1");  // a set with no entry
}

// Each set carries a list of alias words. A lookup succeeds when the name equals one word,
// ignoring case, or the whole list. It fails for a fragment of a word or for a list with an extra
// word.
TEST(CharsetNames, ANameMatchesTheWholeListOrAnyOfItsWords) {
    struct Case {
        const char* name;
        bool found;
        TMimeChar set;
    };
    const Case cases[] = {
        {"WINDOWS-1252", true, TMimeChar::CP1252},  // first word
        {"windows-1252", true, TMimeChar::CP1252},  // case is ignored
        {"MS-ANSI", true, TMimeChar::CP1252},       // a word inside
        {"MSANSI", true, TMimeChar::CP1252},        // last word
        {"WINDOWS-1252 CP1252 MS-ANSI WINDOWS1252 MSANSI", true, TMimeChar::CP1252},
        {"utf8", true, TMimeChar::UTF_8},
        {"latin1", true, TMimeChar::ISO_8859_1},
        {"ISO-8859-15", true, TMimeChar::ISO_8859_15},  // not taken for ISO-8859-1
        {"cp-895", true, TMimeChar::CP895},
        {"WINDOWS", false, {}},  // part of a word is no match
        {"1252", false, {}},
        {"UTF-8 UTF8 X", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        // Starting from a set that no case expects means a lookup that reports success without
        // writing its result fails the check.
        TMimeChar set = TMimeChar::KOI8_R;
        EXPECT_EQ(FindCharset(c.name, set), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(set, c.set) << c.name;
        }
    }
    // Where FindCharset reports failure, CharsetFromName instead yields ISO-8859-1, the same
    // fallback CharsetName uses for a set with no entry.
    EXPECT_EQ(CharsetFromName("no-such-set"), TMimeChar::ISO_8859_1);
}

// The round trip shows that lookup resolves every header name to its own set, never to another set
// listing the same word.
TEST(CharsetNames, EveryHeaderNameLeadsBackToItsSet) {
    for (int i = 0; i < kMimeCharCount; ++i) {
        const auto set = static_cast<TMimeChar>(i);
        EXPECT_EQ(CharsetFromName(CharsetName(set)), set) << CharsetName(set);
    }
}

TEST(CharsetNames, IconvKnowsEveryConverterNameWeGiveIt) {
    // A wrong name would not fail anything visibly: conversion would quietly
    // fall back to the tables. So check the names against the C library.
    for (int i = 0; i < kMimeCharCount; ++i) {
        const auto set = static_cast<TMimeChar>(i);
        const std::string name = IconvCharsetName(set);
        // CP895 is the one set with no iconv name and relies on its built-in table, which is
        // checked further down.
        if (set == TMimeChar::CP895) {
            EXPECT_TRUE(name.empty());
            continue;
        }
        ASSERT_FALSE(name.empty()) << CharsetName(set);
        // Only opening a converter is tried: iconv_open returns (iconv_t)-1 for a name it does not
        // know, and a converter that did open is closed again so none leaks across the loop.
        iconv_t cd = iconv_open("UCS-2BE", name.c_str());
        EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
}

// The UTF-8 and UCS forms get their mark in the byte order they name, while single-byte sets and
// UTF-7 get an empty string.
TEST(ByteOrderMark, OnlyUnicodeFormsHaveOne) {
    EXPECT_EQ(ByteOrderMark(TMimeChar::UCS_2), "\xFE\xFF");
    EXPECT_EQ(ByteOrderMark(TMimeChar::UCS_4), std::string("\x00\x00\xFE\xFF", 4));
    EXPECT_EQ(ByteOrderMark(TMimeChar::UTF_8), "\xEF\xBB\xBF");
    EXPECT_EQ(ByteOrderMark(TMimeChar::UCS_2LE), "\xFF\xFE");
    EXPECT_EQ(ByteOrderMark(TMimeChar::UCS_4LE), std::string("\xFF\xFE\x00\x00", 4));
    EXPECT_EQ(ByteOrderMark(TMimeChar::CP1252), "");
    EXPECT_EQ(ByteOrderMark(TMimeChar::UTF_7), "");
}

// The cases cover both directions between CP1252 and UTF-8, both byte orders of UCS-2, a
// single-byte target other than CP1252, and the edge cases marked inline.
TEST(TranscodeText, ConvertsThroughIconv) {
    struct Case {
        std::string text;
        TMimeChar from, to;
        std::string expected;
    };
    const Case cases[] = {
        {Ansi("Informações Nº"), TMimeChar::CP1252, TMimeChar::UTF_8, "Informações Nº"},
        {"Emissão", TMimeChar::UTF_8, TMimeChar::CP1252, Ansi("Emissão")},
        {"\x80", TMimeChar::CP1252, TMimeChar::UTF_8, "€"},
        {"Aç", TMimeChar::UTF_8, TMimeChar::UCS_2, std::string("\x00\x41\x00\xE7", 4)},
        {"Aç", TMimeChar::UTF_8, TMimeChar::UCS_2LE, std::string("\x41\x00\xE7\x00", 4)},
        {"Aç", TMimeChar::UTF_8, TMimeChar::UCS_4, std::string("\0\0\0\x41\0\0\0\xE7", 8)},
        {Ansi("ação"), TMimeChar::CP1252, TMimeChar::ISO_8859_1, Ansi("ação")},
        {"Ж", TMimeChar::UTF_8, TMimeChar::KOI8_R, "\xF6"},
        // Equal sets: untouched, even bytes that decode to nothing.
        {"\x81\xFF", TMimeChar::CP1252, TMimeChar::CP1252, "\x81\xFF"},
        // UCS-2 in the middle cannot hold characters beyond the BMP: dropped.
        {"a😀b", TMimeChar::UTF_8, TMimeChar::CP1252, "ab"},
        // Malformed input is skipped, never fatal.
        {"a\xC3(b\xE2\x82", TMimeChar::UTF_8, TMimeChar::CP1252, "a(b"},
        // iconv's Windows-1252 has no character for the five holes, and
        // "//IGNORE" drops them (the built-in table gives U+FFFD instead).
        {"a\x81"
         "b",
         TMimeChar::CP1252, TMimeChar::UTF_8, "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranscodeText(c.text, c.from, c.to), c.expected)
            << CharsetName(c.from) << " -> " << CharsetName(c.to) << ": " << c.text;
}

// Whatever iconv makes of the Han character, the test checks only that the letters around it
// survive and that every byte sent is 7-bit.
TEST(TranscodeText, TargetThatCannotHoldACharacterTransliteratesOrDrops) {
    // "//TRANSLIT" spells the euro out; nothing ever arrives as a stray byte.
    EXPECT_EQ(TranscodeText("10 €", TMimeChar::UTF_8, TMimeChar::ISO_8859_1), "10 EUR");
    const std::string han = TranscodeText("a漢b", TMimeChar::UTF_8, TMimeChar::ISO_8859_1);
    EXPECT_EQ(han.front(), 'a');
    EXPECT_EQ(han.back(), 'b');
    for (char ch : han) EXPECT_LT(static_cast<unsigned char>(ch), 0x80);
}

TEST(TranscodeText, StaysWithinItsInput) {
    // A shift-out byte with no designation once made the decoder read on
    // into whatever memory followed the text.
    struct Case {
        std::string text, utf8;
    };
    // Each input ends in a shift-out byte, either alone or after other bytes, and the result must
    // hold only what was decoded before it.
    const Case cases[] = {{"\x0e", ""}, {"ab\x0e", "ab"}, {"\x1b$)A\x0e", ""}};
    for (const Case& c : cases) EXPECT_EQ(TranscodeText(c.text, TMimeChar::ISO_2022_CN_EXT, TMimeChar::UTF_8), c.utf8);
}

TEST(TranscodeText, SetsIconvLacksUseTheBuiltInTable) {
    // Kamenicky: 0x80 is C with caron, 0x87 its small form.
    EXPECT_EQ(TranscodeText("\x80", TMimeChar::CP895, TMimeChar::UTF_8), "Č");
    // The table works in both directions, so the small letter is encoded back to its own byte.
    EXPECT_EQ(TranscodeText("č", TMimeChar::UTF_8, TMimeChar::CP895), "\x87");
}

// Sets from SHIFT_JIS to JOHAB are multi-byte and, like the Unicode forms, have no table. For
// every other set except CP895, each high byte is converted by iconv to big-endian UCS-2 and
// compared with the table value; 0xFFFD in the table marks a byte iconv must drop.
TEST(BuiltinTables, EverySingleByteSetHasOneAndItAgreesWithIconv) {
    for (int i = 0; i < kMimeCharCount; ++i) {
        const auto set = static_cast<TMimeChar>(i);
        const bool multiByte = i >= static_cast<int>(TMimeChar::SHIFT_JIS) && i <= static_cast<int>(TMimeChar::JOHAB);
        EXPECT_EQ(HasBuiltinTable(set), !IsUnicodeForm(set) && !multiByte) << CharsetName(set);
        if (!HasBuiltinTable(set) || set == TMimeChar::CP895) continue;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const std::string ucs2 = TranscodeText(std::string(1, static_cast<char>(b)), set, TMimeChar::UCS_2);
            const char16_t value = BuiltinTableValue(set, b - 0x80);
            if (value == 0xFFFD) {
                EXPECT_EQ(ucs2, "") << CharsetName(set) << " byte " << b;
            } else {
                ASSERT_EQ(ucs2.size(), 2u) << CharsetName(set) << " byte " << b;
                // Rebuilds the 16-bit value from the two big-endian bytes iconv produced.
                EXPECT_EQ(static_cast<unsigned char>(ucs2[0]) << 8 | static_cast<unsigned char>(ucs2[1]), value)
                    << CharsetName(set) << " byte " << b;
            }
        }
    }
}

// The table must match Cp1252ToCodePoint for all 128 high bytes. Unlike iconv, the tables turn the
// five holes into U+FFFD, three UTF-8 bytes each.
TEST(BuiltinTables, Windows1252IsThePublishedTableWithFiveHoles) {
    for (int b = 0x80; b <= 0xFF; ++b)
        EXPECT_EQ(BuiltinTableValue(TMimeChar::CP1252, b - 0x80), Cp1252ToCodePoint(static_cast<unsigned char>(b)))
            << b;
    EXPECT_EQ(TranscodeWithTables("\x81\x8D\x8F\x90\x9D", TMimeChar::CP1252, TMimeChar::UTF_8),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(TranscodeWithTables(Ansi("Informações € Nº"), TMimeChar::CP1252, TMimeChar::UTF_8), "Informações € Nº");
}

// Encoding through the tables puts one underscore per character missing from the target: the euro
// exists in CP1252 but not in ISO-8859-1.
TEST(BuiltinTables, CharacterTheTargetCannotHoldBecomesUnderscore) {
    struct Case {
        const char* utf8;
        TMimeChar to;
        std::string expected;
    };
    const Case cases[] = {
        {"ação €", TMimeChar::ISO_8859_1, "a\xE7\xE3o _"},
        {"ação €", TMimeChar::CP1252, "a\xE7\xE3o \x80"},
        {"Ω漢", TMimeChar::CP1252, "__"},
        {"\xEF\xBF\xBD", TMimeChar::CP1252, "_"},  // U+FFFD is never sent back as a hole byte
        {"a漢", TMimeChar::SHIFT_JIS, "a_"},       // a set with no table keeps ASCII only
    };
    for (const Case& c : cases) EXPECT_EQ(TranscodeWithTables(c.utf8, TMimeChar::UTF_8, c.to), c.expected) << c.utf8;
}

// Decodes one sample to UTF-16 units, then, for each Unicode form, checks that iconv reads
// BuiltinEncode's bytes back to the sample and that BuiltinDecode reads iconv's bytes back to the
// units, so the two agree even where their bytes differ. The last two lines pin the escaping:
// UTF-7 writes + as +- and puts & and ç in base64 runs, while the modified form keeps + and writes
// & as &-.
TEST(BuiltinTables, UnicodeFormsByRuleReadAndWriteWhatIconvDoes) {
    // Shift characters, the minus that may end a run, and non-Latin text.
    const std::string sample = "A+b&c-d ação ~ € 漢字 -x+-&-";
    const std::u16string units = BuiltinDecode(sample, TMimeChar::UTF_8);
    const TMimeChar forms[] = {TMimeChar::UTF_8,   TMimeChar::UTF_7, TMimeChar::UTF_7mod, TMimeChar::UCS_2,
                               TMimeChar::UCS_2LE, TMimeChar::UCS_4, TMimeChar::UCS_4LE};
    for (TMimeChar set : forms) {
        const std::string ours = BuiltinEncode(units, set);
        EXPECT_EQ(TranscodeText(ours, set, TMimeChar::UTF_8), sample) << "iconv reads ours, " << CharsetName(set);
        const std::string theirs = TranscodeText(sample, TMimeChar::UTF_8, set);
        EXPECT_EQ(BuiltinDecode(theirs, set), units) << "we read iconv's, " << CharsetName(set);
    }
    EXPECT_EQ(BuiltinEncode(u"1+1 & ç", TMimeChar::UTF_7), "1+-1 +ACY- +AOc-");
    EXPECT_EQ(BuiltinEncode(u"1+1 & ç", TMimeChar::UTF_7mod), "1+1 &- &AOc-");
}

// Each case pairs one kind of damaged input with the units that must survive it. A broken sequence
// is dropped and the next byte is read afresh, which is why the "(" after a lone lead byte
// survives. A UCS-4 value beyond the BMP yields nothing.
TEST(BuiltinTables, MalformedUnicodeInputIsSkipped) {
    struct Case {
        std::string text;
        TMimeChar from;
        std::u16string units;
    };
    const Case cases[] = {
        {"a\xC3(b\xE2\x82", TMimeChar::UTF_8, u"a(b"},
        {"\xC0\xAF"
         "ok\xED\xA0\x80",
         TMimeChar::UTF_8, u"ok"},                                 // overlong form, lone surrogate
        {"x\xF0\x9F\x98\x80y", TMimeChar::UTF_8, u"xy"},           // beyond the BMP
        {"+AOc", TMimeChar::UTF_7, u"\u00E7"},                     // run ended by the end of text
        {"+AOc\xFFz", TMimeChar::UTF_7, u"\u00E7z"},               // stray high byte
        {std::string("\x00\x41\x00", 3), TMimeChar::UCS_2, u"A"},  // odd trailing byte
        {std::string("\x00\x01\xF6\x00", 4), TMimeChar::UCS_4, u""},
    };
    for (const Case& c : cases) EXPECT_EQ(BuiltinDecode(c.text, c.from), c.units) << CharsetName(c.from);
}

}  // namespace
}  // namespace nota::test
