/*
 * Converts text between the mail character sets without iconv. Each single-byte set decodes
 * through a 128-entry table for bytes 0x80..0xFF, which TableOf finds; the Unicode forms are
 * handled by rule. BuiltinDecode turns bytes into UCS-2 and BuiltinEncode turns UCS-2 back into
 * bytes, so TranscodeWithTables is one pass of each. The Windows-1252 table is built once, on
 * first use, from the text helpers instead of the included table list.
 */
#include "mail/mime/charset_builtin.h"

#include <array>

#include "core/text.h"
#include "core/utf8.h"
#include "mail/mime/charset_utf7.h"

namespace nota {
namespace {

// One single-byte set: high[b - 0x80] is the UCS-2 value of byte b.
struct SingleByteTable {
    TMimeChar set;
    std::array<char16_t, 128> high;  // bytes 0x80..0xFF
};

constexpr SingleByteTable kTables[] = {
#include "mail/mime/charset_tables.inc"
};

// Windows-1252, the program's own character set, comes from the one table
// the text helpers keep.
SingleByteTable MakeCp1252Table() {
    SingleByteTable t{TMimeChar::CP1252, {}};
    for (int i = 0; i < 128; ++i)
        t.high[i] = static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(0x80 + i)));
    return t;
}

// Windows-1252 comes from a function-local static built on first call; other sets are found by a
// linear search of kTables. A set with no table gives nullptr.
const SingleByteTable* TableOf(TMimeChar set) {
    if (set == TMimeChar::CP1252) {
        static const SingleByteTable cp1252 = MakeCp1252Table();
        return &cp1252;
    }
    for (const SingleByteTable& t : kTables)
        if (t.set == set) return &t;
    return nullptr;
}

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Strict UTF-8: overlong forms, surrogates, stray continuation bytes and cut
// sequences are skipped one byte at a time; characters outside the BMP are
// skipped whole because UCS-2 cannot carry them.
std::u16string DecodeUtf8(std::string_view s) {
    std::u16string out;
    size_t i = 0;
    // The loop has no step of its own, so DecodeUtf8At must move i forward on every call, whether
    // it succeeds or not.
    while (i < s.size()) {
        char32_t cp = 0;
        if (DecodeUtf8At(s, i, cp) && cp <= 0xFFFF) out += static_cast<char16_t>(cp);
    }
    return out;
}

std::u16string DecodeUnits(std::string_view s, int width, bool bigEndian) {
    std::u16string out;
    // A trailing partial unit is dropped. Big-endian bytes 00 41 give v = 0x0041 ('A'). For
    // little-endian, byte k = 0 is read from the end of the unit, so 41 00 also gives 0x0041.
    // Values above 0xFFFF and surrogates are dropped.
    for (size_t i = 0; i + width <= s.size(); i += width) {
        uint32_t v = 0;
        for (int k = 0; k < width; ++k) {
            const auto b = static_cast<unsigned char>(s[i + (bigEndian ? k : width - 1 - k)]);
            v = v << 8 | b;
        }
        if (v <= 0xFFFF && !IsSurrogate(v)) out += static_cast<char16_t>(v);
    }
    return out;
}

std::string EncodeUnits(std::u16string_view s, int width, bool bigEndian) {
    std::string out;
    for (char16_t c : s) {
        for (int k = 0; k < width; ++k) {
            // A char16_t holds only 16 bits, so the two upper bytes of a UCS-4 unit are written as
            // zero. For example, big-endian 'A' becomes 00 00 00 41.
            const int shift = 8 * (bigEndian ? width - 1 - k : k);
            out += static_cast<char>(shift < 16 ? (c >> shift) & 0xFF : 0);
        }
    }
    return out;
}

}  // namespace

bool HasBuiltinTable(TMimeChar set) { return TableOf(set) != nullptr; }

char16_t BuiltinTableValue(TMimeChar set, int index) {
    const SingleByteTable* t = TableOf(set);
    // An index outside 0..127, or a set without a table, reads as U+FFFD.
    return t != nullptr && index >= 0 && index < 128 ? t->high[index] : char16_t{0xFFFD};
}

std::u16string BuiltinDecode(std::string_view text, TMimeChar set) {
    switch (set) {
        case TMimeChar::UTF_8: return DecodeUtf8(text);
        case TMimeChar::UTF_7: return DecodeUtf7(text, false);
        case TMimeChar::UTF_7mod: return DecodeUtf7(text, true);
        case TMimeChar::UCS_2: return DecodeUnits(text, 2, true);
        case TMimeChar::UCS_2LE: return DecodeUnits(text, 2, false);
        case TMimeChar::UCS_4: return DecodeUnits(text, 4, true);
        case TMimeChar::UCS_4LE: return DecodeUnits(text, 4, false);
        default: break;
    }
    const SingleByteTable* table = TableOf(set);
    std::u16string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // ASCII passes through unchanged. Without a table, high bytes are dropped rather than
        // marked.
        if (b < 0x80)
            out += b;
        else if (table != nullptr)
            out += table->high[b - 0x80];
    }
    return out;
}

std::string BuiltinEncode(std::u16string_view text, TMimeChar set) {
    switch (set) {
        case TMimeChar::UTF_8: {
            std::string out;
            for (char16_t c : text)
                if (!IsSurrogate(c)) AppendUtf8(out, c);
            return out;
        }
        case TMimeChar::UTF_7: return EncodeUtf7(text, false);
        case TMimeChar::UTF_7mod: return EncodeUtf7(text, true);
        case TMimeChar::UCS_2: return EncodeUnits(text, 2, true);
        case TMimeChar::UCS_2LE: return EncodeUnits(text, 2, false);
        case TMimeChar::UCS_4: return EncodeUnits(text, 4, true);
        case TMimeChar::UCS_4LE: return EncodeUnits(text, 4, false);
        default: break;
    }
    const SingleByteTable* table = TableOf(set);
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // This is a reverse lookup: the first table position holding c wins, and a character found
        // nowhere is sent as '_'.
        char byte = '_';
        // U+FFFD marks a hole in the table, never a character to send back.
        if (table != nullptr && c != 0xFFFD) {
            for (int i = 0; i < 128; ++i) {
                if (table->high[i] == c) {
                    byte = static_cast<char>(0x80 + i);
                    break;
                }
            }
        }
        out += byte;
    }
    return out;
}

std::string TranscodeWithTables(std::string_view text, TMimeChar from, TMimeChar to) {
    // Equal sets are copied as they are, which avoids the losses of a decode pass, such as
    // characters beyond U+FFFF.
    if (from == to) return std::string(text);
    return BuiltinEncode(BuiltinDecode(text, from), to);
}

}  // namespace nota
