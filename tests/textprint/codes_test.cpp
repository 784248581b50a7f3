// Control-code tables, code lists, accents and box-drawing letters.
#include <gtest/gtest.h>
#include <iconv.h>

#include "textprint/control_codes.h"
#include "textprint_test_support.h"

// The expected printer bytes below are split where a hex escape would take
// the next letter as one of its digits ("\x1b" "E"); the formatter would put
// every piece on a line of its own, so it leaves this file as written.
// clang-format off
namespace nota::test {
namespace {

using test::Show;

const char* const kAccents = "ÁÉÍÓÚÇÃÕÂÊÔÀÜáéíóúçãõâêôàü€";

TEST(ConverterCodigos, TokensThatAreNotNumbersAreSkipped) {
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"27 64", "\x1b@"},
        {"27  64 x 300", "\x1b@,"},   // empty token, a letter, 300 & 0xFF = 44
        {"", ""},
        {" 12", "\x0c"},
        {"18 27 80", "\x12\x1bP"},
        {"x y", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Show(ConverterCodigosTexto(c.text)), Show(c.bytes)) << c.text;
}

TEST(ConverterAcentos, EachModeOnThePortugueseLetters) {
    test::ResetJob();
    TTextPrinter tp;
    const AnsiString text = Ansi(kAccents);
    struct Case {
        TModelo model;
        TAcento mode;
        std::string expected;
    } cases[] = {
        {TModelo::Epson, TAcento::SemAcento, "AEIOUCAOAEOAUaeioucaoaeoau\x80"},
        {TModelo::Rima, TAcento::Transliterate, "AEIOUCAOAEOAUaeioucaoaeoau\x80"},
        {TModelo::Grafico, TAcento::Transliterate, text},
        // Code page 850: the letters where Brazilian printers have them; the
        // euro sign, which the page lacks, as "E".
        {TModelo::Epson, TAcento::Transliterate,
         "\xb5\x90\xd6\xe0\xe9\x80\xc7\xe5\xb6\xd2\xe2\xb7\x9a\xa0\x82\xa1\xa2\xa3\x87\xc6\xe4\x83\x88\x93\x85\x81"
         "E"},
        {TModelo::HP, TAcento::Transliterate,
         "\xb5\x90\xd6\xe0\xe9\x80\xc7\xe5\xb6\xd2\xe2\xb7\x9a\xa0\x82\xa1\xa2\xa3\x87\xc6\xe4\x83\x88\x93\x85\x81"
         "E"},
    };
    for (const auto& c : cases) {
        tp.Impressora = c.model;
        tp.Acentuacao = c.mode;
        EXPECT_EQ(Show(tp.ConverterAcentos(text)), Show(c.expected))
            << static_cast<int>(c.model) << "/" << static_cast<int>(c.mode);
    }
}

TEST(ConverterAcentos, StripTableCoversOrdinalsAndFractions) {
    EXPECT_EQ(StripAccents(Ansi("ªº ñÑ ¼½¾§ äëïöÿ")), "ao nN      aeio\xff");
}

// Our code page table against the C library's converter, for every byte
// both can map: one table, checked by an independent one.
TEST(PrinterCodePage, AgreesWithIconvWhereverIconvMaps) {
    iconv_t cd = iconv_open(kPrinterCodePageName, "CP1252");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int compared = 0;
    for (int b = 0x80; b < 0x100; ++b) {
        char in = static_cast<char>(b);
        char out[8];
        char* pin = &in;
        char* pout = out;
        size_t inLeft = 1, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1) || outLeft != sizeof out - 1)
            continue;
        ++compared;
        EXPECT_EQ(static_cast<int>(PrinterCodePageByte(static_cast<unsigned char>(b))),
                  static_cast<int>(static_cast<unsigned char>(out[0])))
            << "CP1252 byte " << b;
    }
    iconv_close(cd);
    EXPECT_GT(compared, 90);   // the Latin-1 letters at least
}

TEST(ConverterMoldura, BoxLettersBecomeLineCharacters) {
    EXPECT_EQ(Show(BoxLettersToLineChars("A==B I I D==C a-b i< >d-c T V [ ] # t v + x")),
              Show("\xc9\xcd\xcd\xbb \xba \xba \xc8\xcd\xcd\xbc \xda\xc4\xbf \xb3\xc3 \xb4\xc0\xc4\xd9 \xcb \xca "
                   "\xcc \xb9 \xce \xc2 \xc1 \xc5 x"));
}

TEST(ControlCodes, ModelTables) {
    const TCustom custom;
    struct Case {
        TModelo model;
        TLinha spacing;
        TSize size;
        int lines;
        std::string start;   // line spacing + page length + reset + default style
        std::string form, init;
    } cases[] = {
        {TModelo::Epson, TLinha::Seis, TSize::S20cpp, 1,
         "\x1b" "2" "\x1b" "C\x01" "\x1bP\x12\x14\x1b" "5\x1b" "F\x1b-0" "\x1bM\x1b\x0f", "\x0c", "\x1b@"},
        {TModelo::Epson, TLinha::Oito, TSize::S05cpp, 66,
         "\x1b" "0" "\x1b" "CB" "\x1bP\x12\x14\x1b" "5\x1b" "F\x1b-0" "\x1b\x0e", "\x0c", "\x1b@"},
        {TModelo::Rima, TLinha::Seis, TSize::S17cpp, 66,
         "\x1b" "2" "\x1b" "CB" "\x1e" "0\x1b" "5\x1b" "F\x1b-0" "\x1e" "4", "\x0c", "\x1b@"},
        {TModelo::HP, TLinha::Seis, TSize::S12cpp, 66,
         "\x1b&l6D" "\x1b&l66P" "\x1b(s0B\x1b(s0S\x1b&d@\x1b(s10H\x1b(12U\x1b&l0L" "\x1b(s12H", "\x1b&l0H", "\x1b" "E"},
        {TModelo::Grafico, TLinha::Seis, TSize::S10cpp, 66, "", "", ""},
        {TModelo::Personalizado, TLinha::Oito, TSize::S10cpp, 12,
         "\x1b" "0" "\x1b" "CB" "\x1bP\x12\x14\x1b" "5\x1b" "F\x1b-0" "\x12\x1bP", "\x0c", "\x1b@"},
        // ESC C takes 1..127 lines: a longer page sends no length at all
        // rather than a byte that wrapped round.
        {TModelo::Epson, TLinha::Seis, TSize::S10cpp, 650,
         "\x1b" "2" "\x1bP\x12\x14\x1b" "5\x1b" "F\x1b-0" "\x12\x1bP", "\x0c", "\x1b@"},
        {TModelo::Epson, TLinha::Seis, TSize::S10cpp, 256,
         "\x1b" "2" "\x1bP\x12\x14\x1b" "5\x1b" "F\x1b-0" "\x12\x1bP", "\x0c", "\x1b@"},
        {TModelo::HP, TLinha::Oito, TSize::S10cpp, 650,
         "\x1b&l8D" "\x1b&l650P" "\x1b(s0B\x1b(s0S\x1b&d@\x1b(s10H\x1b(12U\x1b&l0L" "\x1b(s10H", "\x1b&l0H", "\x1b" "E"},
    };
    for (const auto& c : cases) {
        TControlCodes k = BuildControlCodes(c.model, c.lines, c.spacing, c.size, {}, custom, {});
        EXPECT_EQ(Show(k.lineSpacing + k.pageLength + k.reset + k.defaultStyle), Show(c.start))
            << static_cast<int>(c.model) << " " << c.lines;
        EXPECT_EQ(Show(k.formFeed), Show(c.form));
        EXPECT_EQ(Show(k.initialise), Show(c.init));
    }
}

TEST(ControlCodes, DefaultStyleIsItalicBoldUnderlineThenSize) {
    TControlCodes k = BuildControlCodes(TModelo::Epson, 66, TLinha::Seis, TSize::S12cpp,
                                        {TEstilo::Snegrito, TEstilo::Sitalico, TEstilo::Ssublinhado}, {}, {});
    EXPECT_EQ(Show(k.defaultStyle), Show("\x1b" "4" "\x1b" "E" "\x1b-1" "\x12\x1bM"));
}

TEST(ControlCodes, HpExpandedFollowsTheDefaultSizeAndKeepsThePreviousFor5Cpi) {
    TControlCodes k17 = BuildControlCodes(TModelo::HP, 66, TLinha::Seis, TSize::S17cpp, {}, {}, {});
    EXPECT_EQ(Show(k17.expanded), Show("\x1b(s8.33H"));
    TControlCodes k5 = BuildControlCodes(TModelo::HP, 66, TLinha::Seis, TSize::S05cpp, {}, {}, k17.expanded);
    EXPECT_EQ(Show(k5.expanded), Show("\x1b(s8.33H"));
    EXPECT_EQ(Show(k5.defaultStyle), Show("\x1b(s8.33H"));
}

TEST(ControlCodes, CustomPageLengthIsSentAsWrittenWithoutTheLineCount) {
    TCustom custom;
    custom.TamanhoPagina = "27 67 0 11";
    custom.Negrito = "27  64 x 300";
    TControlCodes k = BuildControlCodes(TModelo::Personalizado, 66, TLinha::Seis, TSize::S10cpp, {}, custom, {});
    EXPECT_EQ(Show(k.pageLength), Show(std::string("\x1b" "C\0\x0b", 4)));
    EXPECT_EQ(Show(k.bold), Show("\x1b@,"));
}

}  // namespace
}  // namespace nota::test
// clang-format on
