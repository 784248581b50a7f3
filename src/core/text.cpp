/*
 * Converts text between CP1252 bytes, UTF-8 and UTF-16, and does case mapping, comparison,
 * trimming and quoting on CP1252 bytes. Each conversion goes through code points: DecodeUtf8At and
 * AppendUtf8 handle UTF-8, and Cp1252ToCodePoint and CodePointToCp1252 map single bytes through
 * kHighTable. A character CP1252 cannot hold becomes the caller's replacement byte, one per code
 * point or malformed byte. The Ansi case functions also treat the accented letters, while
 * UpperCase, LowerCase and SameText change ASCII letters only.
 */
#include "core/text.h"

#include <array>

#include "core/utf8.h"

namespace nota {
namespace {

// 0x80..0x9F: the only range where CP1252 differs from Latin-1.
constexpr std::array<char16_t, 32> kHighTable = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                                 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// A malformed byte stands for U+FFFD in the conversions to CP1252.
char32_t NextUtf8(std::string_view s, size_t& i) {
    char32_t cp = 0;
    // Turning a failed decode into U+FFFD sends it down the same path as an unmappable character.
    return DecodeUtf8At(s, i, cp) ? cp : 0xFFFD;
}

}  // namespace

// Needs i < s.size(). On success cp holds the code point and i moves past the sequence; on any
// failure i moves by one byte, so the caller resumes at the next byte. C3 A9 gives (0x03 << 6) |
// 0x29 = 0xE9.
bool DecodeUtf8At(std::string_view s, size_t& i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len = 0;
    if (b0 < 0x80) {
        ++i;
        cp = b0;
        return true;
    }
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++i;
        return false;
    }
    // A sequence cut short by the end of the text fails.
    if (i + len > s.size()) {
        ++i;
        return false;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin, indexed by length, refuses overlong forms such as C0 80 for zero, and values past
    // U+10FFFF or in the surrogate range are refused too.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += len;
    return true;
}

// Picks the form by size: below 0x80 one byte, below 0x800 two, below 0x10000 three, else four.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t Cp1252ToCodePoint(unsigned char byte) {
    // Every other byte is its own code point, as in Latin-1.
    if (byte >= 0x80 && byte <= 0x9F) return kHighTable[byte - 0x80];
    return byte;
}

// The reverse of Cp1252ToCodePoint, or -1 when no byte maps to cp. The U+FFFD test stops a
// replacement character from turning back into one of the bytes the table marks with it.
int CodePointToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHighTable[i] == cp && cp != 0xFFFD) return 0x80 + i;
    return -1;
}

std::string Cp1252ToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 4);
    for (unsigned char c : ansi) AppendUtf8(out, Cp1252ToCodePoint(c));
    return out;
}

std::u16string Cp1252ToUtf16(std::string_view ansi) {
    std::u16string out;
    out.reserve(ansi.size());
    // Each value Cp1252ToCodePoint returns fits one UTF-16 unit, so there is one unit per byte.
    for (unsigned char c : ansi) out += static_cast<char16_t>(Cp1252ToCodePoint(c));
    return out;
}

AnsiString Utf8ToCp1252(std::string_view utf8, char replacement) {
    AnsiString out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        // A character outside CP1252 gives one replacement byte, and so does each byte of a
        // malformed sequence.
        const int b = CodePointToCp1252(NextUtf8(utf8, i));
        out += b < 0 ? replacement : static_cast<char>(b);
    }
    return out;
}

AnsiString Utf16ToCp1252(std::u16string_view utf16, char replacement) {
    AnsiString out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A valid surrogate pair is joined first, so it yields a single replacement: D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is kept as is and
        // replaced.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        const int b = CodePointToCp1252(cp);
        out += b < 0 ? replacement : static_cast<char>(b);
    }
    return out;
}

unsigned char AnsiUpperChar(unsigned char c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // The lowercase bytes 0xE0..0xFE, except 0xF7, lie 32 above their capitals; the switch handles
    // the four letters whose capitals lie elsewhere.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    switch (c) {
        case 0x9A: return 0x8A;  // š
        case 0x9C: return 0x8C;  // œ
        case 0x9E: return 0x8E;  // ž
        case 0xFF: return 0x9F;  // ÿ
        default: return c;
    }
}

unsigned char AnsiLowerChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // Mirror of AnsiUpperChar: 0xC0..0xDE, except 0xD7, move up by 32.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    switch (c) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return c;
    }
}

AnsiString AnsiUpperCase(std::string_view s) {
    AnsiString out(s);
    for (auto& c : out) c = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(c)));
    return out;
}

AnsiString AnsiLowerCase(std::string_view s) {
    AnsiString out(s);
    for (auto& c : out) c = static_cast<char>(AnsiLowerChar(static_cast<unsigned char>(c)));
    return out;
}

AnsiString UpperCase(std::string_view s) {
    AnsiString out(s);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

AnsiString LowerCase(std::string_view s) {
    AnsiString out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Compares uppercased bytes by value, so the order follows CP1252 codes rather than any collation.
// The result is the difference at the first differing byte, or -1 or 1 when one string is a prefix
// of the other: "abc" against "ABD" gives 'C' - 'D' = -1.
int AnsiCompareText(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int x = AnsiUpperChar(static_cast<unsigned char>(a[i]));
        const int y = AnsiUpperChar(static_cast<unsigned char>(b[i]));
        if (x != y) return x - y;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The length test ends the call early when the lengths differ.
bool AnsiSameText(std::string_view a, std::string_view b) { return a.size() == b.size() && AnsiCompareText(a, b) == 0; }

AnsiString TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
    return AnsiString(s.substr(i));
}

AnsiString TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
    return AnsiString(s.substr(0, n));
}

// An all-blank string comes back empty.
AnsiString Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

// Wraps the text in single quotes and doubles each quote inside: it's becomes 'it''s'.
AnsiString QuotedStr(std::string_view s) {
    AnsiString out;
    out.reserve(s.size() + 2);
    out += '\'';
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    out += '\'';
    return out;
}

}  // namespace nota
