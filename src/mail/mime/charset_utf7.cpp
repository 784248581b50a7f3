/*
 * Converts between UTF-7 bytes and UCS-2 text in two flavours chosen by `imap`: the mail form
 * opens Base64 runs with "+" and uses "/" as digit 63, the IMAP form uses "&" and ",". Both
 * directions keep a bit accumulator of at most 22 bits, moving 16-bit units in and 6-bit digits
 * out, or the reverse.
 */
#include "mail/mime/charset_utf7.h"

namespace nota {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

char ShiftChar(bool imap) { return imap ? '&' : '+'; }

// Returns -1 for any character outside the flavour's alphabet, which is what ends a run in
// DecodeUtf7.
int Base64Value(char c, bool imap) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == (imap ? ',' : '/')) return 63;
    return -1;
}

char Base64Char(unsigned value, bool imap) { return value == 63 && imap ? ',' : kBase64[value]; }

// Characters written as themselves. The mail form keeps to the safe set
// (letters, digits, ' ( ) , - . / : ? and white space) so that nothing
// depends on the optional characters surviving a gateway.
bool IsDirect(char16_t c, bool imap) {
    // IMAP writes all printable ASCII directly except "&", which is escaped as "&-".
    if (imap) return c >= 0x20 && c <= 0x7E && c != '&';
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '\'':
        case '(':
        case ')':
        case ',':
        case '-':
        case '.':
        case '/':
        case ':':
        case '?':
        case ' ':
        case '\t':
        case '\r':
        case '\n': return true;
        default: return false;
    }
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

std::u16string DecodeUtf7(std::string_view text, bool imap) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != ShiftChar(imap)) {
            // Bytes below 0x80 are kept even when the flavour would have encoded them.
            if (static_cast<unsigned char>(c) < 0x80) out += static_cast<char16_t>(c);
            ++i;
            continue;
        }
        ++i;
        if (i < text.size() && text[i] == '-') {  // "+-" / "&-" is the shift character itself
            out += static_cast<char16_t>(c);
            ++i;
            continue;
        }
        uint32_t bits = 0;
        int count = 0;
        int value;
        while (i < text.size() && (value = Base64Value(text[i], imap)) >= 0) {
            // The mask keeps 22 bits, enough for a 16-bit unit plus pending bits. For "+AOk-":
            // A=0, O=14, k=36 reach 18 bits, count drops to 2, and 932 >> 2 gives U+00E9; the 2
            // left-over bits are discarded.
            bits = (bits << 6 | static_cast<uint32_t>(value)) & 0x3FFFFF;
            count += 6;
            if (count >= 16) {
                count -= 16;
                const auto unit = static_cast<char16_t>(bits >> count);
                if (!IsSurrogate(unit)) out += unit;  // UCS-2 cannot hold the pair
            }
            ++i;
        }
        // A closing "-" belongs to the run and is consumed; any other terminator is read as an
        // ordinary character on the next pass.
        if (i < text.size() && text[i] == '-') ++i;
    }
    return out;
}

std::string EncodeUtf7(std::u16string_view text, bool imap) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (IsDirect(c, imap)) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The shift character itself is written as "+-" or "&-" rather than opening a run.
        if (c == static_cast<char16_t>(ShiftChar(imap))) {
            out += ShiftChar(imap);
            out += '-';
            ++i;
            continue;
        }
        out += ShiftChar(imap);
        uint32_t bits = 0;
        int count = 0;
        for (; i < text.size() && !IsDirect(text[i], imap) && text[i] != static_cast<char16_t>(ShiftChar(imap)); ++i) {
            bits = (bits << 16 | text[i]) & 0x3FFFFF;
            count += 16;
            while (count >= 6) {
                count -= 6;
                out += Base64Char((bits >> count) & 63, imap);
            }
        }
        // Pads the remaining bits with zeros into a final digit: U+00E9 gives "AO" from its first
        // 12 bits and "k" from the last 4 shifted left by 2, so the output is "+AOk-".
        if (count > 0) out += Base64Char((bits << (6 - count)) & 63, imap);
        // Always closing the run keeps a following "-" or letter unambiguous.
        out += '-';
    }
    return out;
}

}  // namespace nota
