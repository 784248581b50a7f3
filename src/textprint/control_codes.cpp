/*
 * Builds the byte sequences a text printer needs for line spacing, form feed, page length, styles
 * and character widths, and maps text bytes into bytes the printer can show. BuildControlCodes
 * fills a TControlCodes by model: fixed escape sequences for the Epson, Rima and HP cases,
 * sequences parsed from the user's decimal text for the custom model, and nothing for the graphic
 * model. It then joins the default styles and size into defaultStyle. Each text helper maps bytes
 * through its own 256-entry table, built once on first use: one folds accented letters to plain
 * ones, one moves Windows-1252 bytes to code page 850, and one turns letters into line-drawing
 * bytes.
 */
#include "textprint/control_codes.h"

#include <array>

#include "core/numfmt.h"

namespace nota {

namespace {

constexpr char ESC = 27;

// Puts the escape byte in front of the text, so Esc("E") is two bytes long.
ByteString Esc(std::string_view rest) {
    ByteString s(1, ESC);
    s.append(rest);
    return s;
}

// Turns each int into a single byte, for sequences that mix raw control values with letters.
ByteString Bytes(std::initializer_list<int> values) {
    ByteString s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// The five-per-inch size has no width command of its own and uses the expanded code instead. An
// enum value outside the switch gives an empty sequence.
ByteString SizeCode(const TControlCodes& c, TSize size) {
    switch (size) {
        case TSize::S05cpp: return c.expanded;
        case TSize::S10cpp: return c.cpi10;
        case TSize::S12cpp: return c.cpi12;
        case TSize::S17cpp: return c.cpi17;
        case TSize::S20cpp: return c.cpi20;
    }
    return {};
}

// ESC C n with n in 1..127; longer (or empty) pages get no length command.
ByteString EscPageLength(int lines) {
    if (lines < 1 || lines > 127) return {};
    // For example, 66 lines gives the three bytes ESC, 'C', 66.
    return Bytes({ESC, 'C', lines});
}

}  // namespace

TControlCodes BuildControlCodes(TModelo model, int lines, TLinha spacing, TSize defaultSize, TStyle defaultStyles,
                                const TCustom& custom, const ByteString& previousExpanded) {
    TControlCodes c;
    // Only TLinha::Oito selects the first line-spacing choice ('0', '&l8D' or AvancaOitavos);
    // every other value selects the second.
    const bool eight = spacing == TLinha::Oito;
    switch (model) {
        case TModelo::Epson:
        case TModelo::Rima: {
            // Epson and Rima share the style and expanded codes and differ only in their width and
            // reset sequences.
            const bool rima = model == TModelo::Rima;
            c.lineSpacing = Esc(eight ? "0" : "2");
            c.formFeed = Bytes({12});
            c.pageLength = EscPageLength(lines);
            c.bold = Esc("E");
            c.italic = Esc("4");
            c.underline = Esc("-1");
            c.expanded = Bytes({ESC, 14});
            if (rima) {
                c.cpi10 = Bytes({30, '0'});
                c.cpi12 = Bytes({30, '2'});
                c.cpi17 = Bytes({30, '4'});
                c.cpi20 = Bytes({30, '5'});
                c.reset = Bytes({30, '0'}) + Esc("5") + Esc("F") + Esc("-0");
            } else {
                c.cpi10 = Bytes({18}) + Esc("P");
                c.cpi12 = Bytes({18}) + Esc("M");
                c.cpi17 = Esc("P") + Bytes({ESC, 15});
                c.cpi20 = Esc("M") + Bytes({ESC, 15});
                c.reset = Esc("P") + Bytes({18, 20}) + Esc("5") + Esc("F") + Esc("-0");
            }
            c.initialise = Esc("@");
            break;
        }
        case TModelo::HP:
            c.lineSpacing = Esc(eight ? "&l8D" : "&l6D");
            c.formFeed = Esc("&l0H");
            // The HP page length is written as decimal text, so 66 lines gives the escape followed
            // by "&l66P". Unlike the Epson case, no 1..127 limit applies here.
            c.pageLength = Esc("&l" + FormatFloat("##0", lines) + "P");
            c.bold = Esc("(s3B");
            c.italic = Esc("(s1S");
            c.underline = Esc("&d0D");
            // HP's expanded code depends on the default size. With a five-per-inch default it
            // reuses previousExpanded, which the caller has to supply.
            switch (defaultSize) {
                case TSize::S10cpp: c.expanded = Esc("(s5H"); break;
                case TSize::S12cpp: c.expanded = Esc("(s6H"); break;
                case TSize::S17cpp: c.expanded = Esc("(s8.33H"); break;
                case TSize::S20cpp: c.expanded = Esc("(s10H"); break;
                case TSize::S05cpp: c.expanded = previousExpanded; break;
            }
            c.cpi10 = Esc("(s10H");
            c.cpi12 = Esc("(s12H");
            c.cpi17 = Esc("(s16.67H");
            c.cpi20 = Esc("(s20H");
            c.reset = Esc("(s0B") + Esc("(s0S") + Esc("&d@") + Esc("(s10H") + Esc("(12U") + Esc("&l0L");
            c.initialise = Esc("E");
            break;
        // The graphic model leaves every sequence empty, so defaultStyle ends up empty as well.
        case TModelo::Grafico: break;
        case TModelo::Personalizado:
            // Each custom setting is a list of decimal byte values separated by spaces, parsed by
            // ConverterCodigosTexto.
            c.lineSpacing = ConverterCodigosTexto(eight ? custom.AvancaOitavos : custom.AvancaSextos);
            c.formFeed = ConverterCodigosTexto(custom.SaltoPagina);
            c.pageLength = ConverterCodigosTexto(custom.TamanhoPagina);
            c.bold = ConverterCodigosTexto(custom.Negrito);
            c.italic = ConverterCodigosTexto(custom.Italico);
            c.underline = ConverterCodigosTexto(custom.Sublinhado);
            c.expanded = ConverterCodigosTexto(custom.Expandido);
            c.cpi10 = ConverterCodigosTexto(custom.Normal10);
            c.cpi12 = ConverterCodigosTexto(custom.Comprimir12);
            c.cpi17 = ConverterCodigosTexto(custom.Comprimir17);
            c.cpi20 = ConverterCodigosTexto(custom.Comprimir20);
            c.reset = ConverterCodigosTexto(custom.Reset);
            c.initialise = ConverterCodigosTexto(custom.Inicializar);
            break;
    }
    // Styles are appended in a fixed order (italic, bold, underline, then the width code),
    // whatever order the set was built in.
    if (defaultStyles.Contains(TEstilo::Sitalico)) c.defaultStyle += c.italic;
    if (defaultStyles.Contains(TEstilo::Snegrito)) c.defaultStyle += c.bold;
    if (defaultStyles.Contains(TEstilo::Ssublinhado)) c.defaultStyle += c.underline;
    // A five-per-inch default appends the expanded sequence here.
    c.defaultStyle += SizeCode(c, defaultSize);
    return c;
}

ByteString ConverterCodigosTexto(std::string_view text) {
    ByteString out;
    size_t at = 0;
    // Walks tokens separated by spaces. The <= lets an empty string pass through once, and the
    // break on npos ends the loop after the last token.
    while (at <= text.size()) {
        size_t space = text.find(' ', at);
        std::string_view token = text.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
        int64_t value;
        // Empty tokens from doubled spaces and non-numeric tokens are dropped, and numbers keep
        // only their low byte, so "27 300" gives bytes 27 and 44.
        if (!token.empty() && TryStrToInt64(token, value)) out.push_back(static_cast<char>(value & 0xFF));
        if (space == std::string_view::npos) break;
        at = space + 1;
    }
    return out;
}

AnsiString StripAccents(std::string_view text) {
    // Every byte maps to itself except the bytes of the letters and symbols listed below.
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
        auto map = [&t](std::string_view utf8From, char to) {
            // Each byte of the literal's Ansi form is pointed at the plain character, so text has
            // to be in that same single-byte form to be folded.
            for (unsigned char b : Ansi(utf8From)) t[b] = static_cast<unsigned char>(to);
        };
        map("áàãâäª", 'a');
        map("éèêë", 'e');
        map("íìîï", 'i');
        map("óòõôöº", 'o');
        map("úùûü", 'u');
        map("ÁÀÃÂÄ", 'A');
        map("ÉÈÊË", 'E');
        map("ÍÌÎÏ", 'I');
        map("ÓÒÕÔÖ", 'O');
        map("ÚÙÛÜ", 'U');
        map("ç", 'c');
        map("Ç", 'C');
        map("ñ", 'n');
        map("Ñ", 'N');
        // Mapping happens in place, so the output is always as long as the input; these symbols
        // become spaces rather than being removed.
        map("¼½¾§", ' ');
        return t;
    }();
    AnsiString out(text);
    for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
}

namespace {

// Code page 850, bytes 0x80..0xFF, as Unicode code points.
constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Windows-1252 characters code page 850 lacks, given the nearest look-alike
// so a receipt stays readable (the euro sign becomes "E", curly quotes
// straight ones). Anything else becomes "?".
char LookAlike(char32_t cp) {
    // Receives the code points from PrinterTable that no kCp850High entry matches.
    switch (cp) {
        case 0x20AC: return 'E';
        case 0x201A: return ',';
        case 0x201E:
        case 0x201C:
        case 0x201D: return '"';
        case 0x2026: return '.';
        case 0x2020:
        case 0x2021: return '+';
        case 0x02C6: return '^';
        case 0x2030: return '%';
        case 0x0160: return 'S';
        case 0x0161: return 's';
        case 0x2039: return '<';
        case 0x203A: return '>';
        case 0x0152: return 'O';
        case 0x0153: return 'o';
        case 0x017D: return 'Z';
        case 0x017E: return 'z';
        case 0x2018:
        case 0x2019: return '\'';
        case 0x2013:
        case 0x2014: return '-';
        case 0x02DC: return '~';
        case 0x2122: return 'T';
        case 0x0178: return 'Y';
        case 0x2022: return static_cast<char>(0xFA);  // bullet -> middle dot
        default: return '?';
    }
}

const std::array<unsigned char, 256>& PrinterTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        // Bytes below 128 pass through unchanged.
        for (int b = 0; b < 128; ++b) t[static_cast<size_t>(b)] = static_cast<unsigned char>(b);
        for (int b = 128; b < 256; ++b) {
            // A code point found at index i of kCp850High gives byte 128 + i, so a match with
            // kCp850High[0] becomes 0x80.
            char32_t cp = Cp1252ToCodePoint(static_cast<unsigned char>(b));
            int found = -1;
            for (int i = 0; i < 128; ++i)
                if (kCp850High[i] == cp) found = 128 + i;
            // A code point with no match takes LookAlike's single substitute byte, which keeps the
            // output the same length as the input.
            t[static_cast<size_t>(b)] = static_cast<unsigned char>(found >= 0 ? found : LookAlike(cp));
        }
        return t;
    }();
    return table;
}

}  // namespace

// Converts a single byte through the same table AnsiToPrinterCodePage uses.
unsigned char PrinterCodePageByte(unsigned char cp1252) { return PrinterTable()[cp1252]; }

AnsiString AnsiToPrinterCodePage(std::string_view text) {
    const auto& t = PrinterTable();
    AnsiString out(text);
    for (char& c : out) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return out;
}

AnsiString BoxLettersToLineChars(std::string_view text) {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
        const std::pair<char, int> pairs[] = {
            {'=', 205}, {'I', 186}, {'A', 201}, {'B', 187}, {'C', 188}, {'D', 200}, {'T', 203}, {'V', 202},
            {'[', 204}, {']', 185}, {'#', 206}, {'-', 196}, {'i', 179}, {'a', 218}, {'b', 191}, {'c', 217},
            {'d', 192}, {'t', 194}, {'v', 193}, {'<', 195}, {'>', 180}, {'+', 197},
        };
        for (auto [letter, byte] : pairs) t[static_cast<unsigned char>(letter)] = static_cast<unsigned char>(byte);
        return t;
    }();
    AnsiString out(text);
    for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
}

}  // namespace nota
