/*
 * Converts numbers to text and back under a TFormatSettings; each one-argument overload passes the
 * process-wide FormatSettings(). FormatFloat works in stages: Sections splits the mask, Analyse
 * measures the chosen section, ToDecimal turns the value into decimal digits, RoundTo cuts them to
 * the section's decimals, and Render walks the section again to place digits and literals.
 * FormatMoney builds a mask from the currency settings and runs the same stages. In the other
 * direction the text is checked by hand, and only then does strtod or a digit accumulator compute
 * the value; failures come back as false or EConvertError.
 */
#include "core/numfmt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/exceptions.h"

namespace nota {
namespace {

// |value| as decimal digits: `digits` (no leading zeros unless the value is
// zero) and `pointPos`, the number of digits before the decimal point, which
// may be zero or negative for values below one. 15 significant digits, the
// precision of the general format, so 2.675 is seen as 2.675 and not as the
// 2.67499999... the binary double holds.
struct Decimal {
    // Significant digits only, trailing zeros stripped, with at least one digit; zero is "0".
    std::string digits;
    // Position of the decimal point, counted from the left of digits: 1234.5 is "12345" with 4,
    // and 0.05 is "5" with -1.
    int pointPos = 0;
};

// The sign is dropped here and callers add it back. "%.14e" gives one digit before the point and
// fourteen after, so 2.675 prints as 2.67500000000000e+00: its digits without the point become
// "267500000000000", stripping trailing zeros leaves "2675", and exponent 0 plus one gives
// pointPos 1.
Decimal ToDecimal(double value) {
    Decimal d;
    value = std::fabs(value);
    if (value == 0) {
        d.digits = "0";
        d.pointPos = 1;
        return d;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    // buf: D.DDDDDDDDDDDDDDe[+-]XX
    std::string s(buf);
    const size_t e = s.find('e');
    // Takes the leading digit, skips the point at index 1, and keeps the digits up to the 'e'.
    d.digits = s.substr(0, 1) + s.substr(2, e - 2);
    // atoi reads the signed exponent after 'e'; the single digit before the point puts pointPos
    // one place past the exponent.
    d.pointPos = std::atoi(s.c_str() + e + 1) + 1;
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Rounds half away from zero so that at most `decimals` digits follow the point.
void RoundTo(Decimal& d, int decimals) {
    // keep is the number of digits that survive. For 9.995 to 2 decimals: digits "9995", pointPos
    // 1, keep 3. The dropped '5' rounds up, the carry turns "999" into "000", a '1' is prepended
    // and pointPos becomes 2, giving "1000", trimmed to "10", i.e. 10.00.
    const int keep = d.pointPos + decimals;
    if (keep >= static_cast<int>(d.digits.size())) return;
    // The first kept place lies left of every digit, so the value is below half a unit there:
    // 0.0004 to 2 decimals has pointPos -3 and keep -1, and becomes zero.
    if (keep < 0) {
        d.digits = "0";
        d.pointPos = 1;
        return;
    }
    // Only the first dropped digit decides; with the sign already removed, this rounds half away
    // from zero.
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // keep can be 0 here. For 0.006 to 2 decimals (digits "6", pointPos -2) the kept
            // string is empty, the carry prepends '1' and pointPos becomes -1, which is 0.01.
            d.digits.insert(d.digits.begin(), '1');
            ++d.pointPos;
        }
    }
    // Drops fraction zeros left by the carry, but never zeros before the point, so 10 keeps "10".
    while (!d.digits.empty() && d.digits.back() == '0' && static_cast<int>(d.digits.size()) > d.pointPos)
        d.digits.pop_back();
    // A result with no nonzero digit is reset to the zero shape that IsZero and IntegerDigits
    // expect.
    if (d.digits.empty() || d.digits.find_first_not_of('0') == std::string::npos) {
        d.digits = "0";
        d.pointPos = 1;
    }
}

bool IsZero(const Decimal& d) { return d.digits.find_first_not_of('0') == std::string::npos; }

// Pads with zeros when pointPos exceeds the stored digits (1e5: "1", pointPos 6, gives "100000")
// and strips leading zeros. Returns empty for zero and for values below one, so Render's
// minIntDigits padding supplies any "0".
std::string IntegerDigits(const Decimal& d) {
    if (d.pointPos <= 0) return "";
    std::string s = d.digits.substr(0, std::min<size_t>(d.digits.size(), static_cast<size_t>(d.pointPos)));
    s.append(static_cast<size_t>(d.pointPos) - s.size(), '0');
    const size_t nz = s.find_first_not_of('0');
    return nz == std::string::npos ? "" : s.substr(nz);
}

// Reads '0' for places before the first stored digit or past the last: 0.05 (digits "5", pointPos
// -1) with count 2 gives "05".
std::string FractionDigits(const Decimal& d, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        const int idx = d.pointPos + i;
        s += idx >= 0 && idx < static_cast<int>(d.digits.size()) ? d.digits[idx] : '0';
    }
    return s;
}

// Splits a mask into its sections at ";" outside quotes.
std::vector<std::string_view> Sections(std::string_view mask) {
    // The text after the last ';' is always pushed, so there is at least one section, possibly
    // empty. "a;;c" gives three sections, and FormatFloat treats the empty middle one as absent.
    std::vector<std::string_view> out;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            out.push_back(mask.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(mask.substr(start));
    return out;
}

// For "#,##0.00": 4 integer placeholders, minIntDigits 1, maxDecimals 2, minDecimals 2, grouping
// on. For "0.0#": maxDecimals 2, minDecimals 1.
struct SectionShape {
    int intPlaceholders = 0;
    int minIntDigits = 0;  // placeholders from the first "0" to the point
    int maxDecimals = 0;
    int minDecimals = 0;  // up to the last "0" after the point
    bool grouping = false;
};

// Quoted text is skipped. A second '.' and any ',' after the point are neither markers nor
// placeholders, and every character other than 0 and # is ignored. A ',' anywhere before the point
// turns grouping on.
SectionShape Analyse(std::string_view sec) {
    SectionShape s;
    bool afterPoint = false;
    bool seenZero = false;
    char quote = 0;
    for (char c : sec) {
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (c == ',' && !afterPoint) {
            s.grouping = true;
            continue;
        }
        if (c != '0' && c != '#') continue;
        if (afterPoint) {
            ++s.maxDecimals;
            if (c == '0') s.minDecimals = s.maxDecimals;
        } else {
            ++s.intPlaceholders;
            if (c == '0') seenZero = true;
            // After the first '0', every later integer placeholder counts, '#' included, so "#0#"
            // needs two digits.
            if (seenZero) ++s.minIntDigits;
        }
    }
    return s;
}

// Walks the section with the same quote and point rules as Analyse, because the placeholder counts
// in shape are matched one by one here.
std::string Render(std::string_view sec, const SectionShape& shape, const Decimal& d, const TFormatSettings& fs) {
    std::string intDigits = IntegerDigits(d);
    // A zero value arrives with no integer digits, so "#" shows nothing and "0" shows "0".
    if (static_cast<int>(intDigits.size()) < shape.minIntDigits)
        intDigits.insert(0, static_cast<size_t>(shape.minIntDigits) - intDigits.size(), '0');
    std::string frac = FractionDigits(d, shape.maxDecimals);
    while (static_cast<int>(frac.size()) > shape.minDecimals && frac.back() == '0') frac.pop_back();

    const int nInt = static_cast<int>(intDigits.size());
    auto emitDigit = [&](std::string& out, int idx) {  // idx counts from the left
        out += intDigits[idx];
        const int fromRight = nInt - 1 - idx;
        // A separator follows each digit that has a positive multiple of three digits to its
        // right, whatever the ',' position in the mask: 1234567 gets one after the '1' and one
        // after the '4'.
        if (shape.grouping && fromRight > 0 && fromRight % 3 == 0) out += fs.ThousandSeparator;
    };

    std::string out;
    int placeholder = 0;  // integer placeholders met so far
    int fracIndex = 0;
    bool afterPoint = false;
    char quote = 0;
    for (char c : sec) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            // The separator is written only when some fraction digit remains, so "#.##" prints 3
            // as "3".
            if (!frac.empty()) out += fs.DecimalSeparator;
            continue;
        }
        if (c == ',' && !afterPoint) continue;
        if (c == '0' || c == '#') {
            if (afterPoint) {
                if (fracIndex < static_cast<int>(frac.size())) out += frac[fracIndex];
                ++fracIndex;
                continue;
            }
            // The k-th placeholder from the right shows the k-th digit from the
            // right; digits beyond the placeholders all go at the first one.
            const int fromRight = shape.intPlaceholders - 1 - placeholder;
            // For 1234567 under "#,##0" the first of four placeholders emits idx 0 to 3 ("1,234,")
            // and the other three emit idx 4, 5 and 6.
            if (placeholder == 0) {
                for (int idx = 0; idx < nInt - fromRight; ++idx) emitDigit(out, idx);
            } else {
                const int idx = nInt - 1 - fromRight;
                // idx is negative when there is no digit for this place, and nothing is printed;
                // the minIntDigits padding has already added the zeros a "0" needs.
                if (idx >= 0) emitDigit(out, idx);
            }
            ++placeholder;
            continue;
        }
        // Any other character, including a second '.', is copied as a literal.
        out += c;
    }
    return out;
}

// Returns false on empty text, on the first character that is not a digit of base, or as soon as
// the running value passes limit. out is written only on success.
bool ParseDigits(std::string_view s, int base, uint64_t limit, uint64_t& out) {
    if (s.empty()) return false;
    uint64_t v = 0;
    for (char c : s) {
        int dgt;
        if (c >= '0' && c <= '9')
            dgt = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            dgt = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            dgt = c - 'A' + 10;
        else
            return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(dgt);
        if (v > limit) return false;
    }
    out = v;
    return true;
}

// Shared by the 32- and 64-bit conversions. Hexadecimal may fill the whole
// width ($FFFFFFFF is -1), as a typed-in mask of bits would.
bool ParseInteger(std::string_view text, int bits, int64_t& out) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    bool neg = false;
    // The sign comes before any base prefix, so "-$FF" and "-0x10" parse but "$-1" does not.
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    const uint64_t maxPos = bits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
    // Decimal allows one more on the negative side, so for 32 bits "2147483648" fails and
    // "-2147483648" passes. Hexadecimal allows the full unsigned width whatever the sign.
    const uint64_t limit = base == 16 ? (bits == 32 ? 0xFFFFFFFFull : ~0ull) : maxPos + (neg ? 1 : 0);
    uint64_t v;
    if (!ParseDigits(s, base, limit, v)) return false;
    int64_t r;
    // For 32 bits, $FFFFFFFF goes through int32_t and becomes -1, which then passes the range
    // check below.
    if (base == 16 && bits == 32)
        r = static_cast<int32_t>(static_cast<uint32_t>(v));
    else
        r = static_cast<int64_t>(v);
    // Negated in unsigned arithmetic: the smallest 64-bit value has no
    // positive counterpart to negate.
    out = neg ? static_cast<int64_t>(0u - static_cast<uint64_t>(r)) : r;
    // Catches negated hexadecimal outside the range: "-$80000000" becomes INT32_MIN, is negated to
    // 2147483648, and is refused.
    if (bits == 32 && (out < INT32_MIN || out > INT32_MAX)) return false;
    return true;
}

}  // namespace

std::string FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

// %.15G gives up to 15 significant digits and uses an exponent with an uppercase E for very large
// or very small values; each '.' becomes the locale separator. The zero test also matches -0.0, so
// "-0" never appears.
std::string FloatToStr(double value, const TFormatSettings& fs) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string s(buf);
    for (auto& c : s)
        if (c == '.') c = fs.DecimalSeparator;
    return s;
}

std::string FormatFloat(std::string_view mask, double value) { return FormatFloat(mask, value, FormatSettings()); }

std::string FormatFloat(std::string_view mask, double value, const TFormatSettings& fs) {
    if (mask.empty()) return FloatToStr(value, fs);
    if (!std::isfinite(value)) return FloatToStr(value, fs);
    const auto sections = Sections(mask);

    std::string_view sec = sections[0];
    bool sign = false;
    // A negative value takes a non-empty second section and gets no sign, that section's own
    // literals showing it; without such a section, the first section is used and "-" is prefixed.
    if (value < 0) {
        if (sections.size() > 1 && !sections[1].empty())
            sec = sections[1];
        else
            sign = true;
    }
    SectionShape shape = Analyse(sec);
    Decimal d = ToDecimal(value);
    // Rounding to the chosen section's decimals comes before the zero test, so -0.004 under "0.00"
    // prints "0.00".
    RoundTo(d, shape.maxDecimals);
    // A value that rounds to zero is shown as zero: by the zero section when
    // there is one, and never as "-0,00".
    if (IsZero(d) || value == 0) {
        sign = false;
        // A zero section replaces both the text and the digits, which are reset to exact zero.
        if (sections.size() > 2 && !sections[2].empty()) {
            sec = sections[2];
            shape = Analyse(sec);
            d = ToDecimal(0);
        } else if (value < 0 && sec != sections[0]) {
            sec = sections[0];
            shape = Analyse(sec);
        }
    }
    std::string out = Render(sec, shape, d, fs);
    return sign ? "-" + out : out;
}

bool TryStrToFloat(std::string_view text, double& out) { return TryStrToFloat(text, out, FormatSettings()); }

// Checks the text's shape by hand and passes strtod a copy with '.' as the point and nothing after
// the number. Only spaces are trimmed, and grouping is refused: under pt_BR, "1.234,5" fails at
// the '.'.
bool TryStrToFloat(std::string_view text, double& out, const TFormatSettings& fs) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (n > i && text[n - 1] == ' ') --n;
    std::string buf;
    if (i < n && (text[i] == '+' || text[i] == '-')) buf += text[i++];
    size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        buf += text[i++];
        ++digits;
    }
    if (i < n && text[i] == fs.DecimalSeparator) {
        buf += '.';
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            buf += text[i++];
            ++digits;
        }
    }
    // Digits may stand on either side of the separator, so ",5" and "5," pass under pt_BR; a lone
    // sign or separator does not.
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        buf += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) buf += text[i++];
        size_t expDigits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            buf += text[i++];
            ++expDigits;
        }
        // An 'e' needs at least one digit after it, so "1e" and "1e+" fail.
        if (expDigits == 0) return false;
    }
    if (i != n) return false;
    char* end = nullptr;
    const double v = std::strtod(buf.c_str(), &end);
    // An exponent that overflows, as in "1e999", gives infinity and is refused.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

double StrToFloat(std::string_view text) { return StrToFloat(text, FormatSettings()); }

double StrToFloat(std::string_view text, const TFormatSettings& fs) {
    double v;
    if (!TryStrToFloat(text, v, fs))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return v;
}

bool TryStrToInt(std::string_view text, int32_t& out) {
    int64_t v;
    if (!ParseInteger(text, 32, v)) return false;
    // The cast keeps the value, since ParseInteger has already checked the 32-bit range.
    out = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(std::string_view text) {
    int32_t v;
    if (!TryStrToInt(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return v;
}

int32_t StrToIntDef(std::string_view text, int32_t def) {
    int32_t v;
    // def comes back for any text TryStrToInt refuses, empty text included.
    return TryStrToInt(text, v) ? v : def;
}

bool TryStrToInt64(std::string_view text, int64_t& out) { return ParseInteger(text, 64, out); }

int64_t StrToInt64(std::string_view text) {
    int64_t v;
    if (!TryStrToInt64(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return v;
}

// Ignores the locale: plain digits with a leading '-' for negatives.
std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string FormatMoney(double value) { return FormatMoney(value, FormatSettings()); }

// Builds a mask such as "#,##0.00" from CurrencyDecimals and formats the absolute value, so the
// sign is added here, in front of the symbol. CurrencyDecimals of zero or less gives no decimal
// part.
std::string FormatMoney(double value, const TFormatSettings& fs) {
    std::string mask = "#,##0";
    if (fs.CurrencyDecimals > 0) mask += "." + std::string(static_cast<size_t>(fs.CurrencyDecimals), '0');
    std::string number = FormatFloat(mask, value < 0 ? -value : value, fs);
    // No sign when the rounded amount shows only zeros: under the default settings, -0.001 prints
    // as "$0.00".
    const bool negative = value < 0 && number.find_first_of("123456789") != std::string::npos;
    std::string money;
    switch (fs.CurrencyFormat) {
        case 1: money = number + fs.CurrencyString; break;
        case 2: money = fs.CurrencyString + " " + number; break;
        case 3: money = number + " " + fs.CurrencyString; break;
        // CurrencyFormat 0, and any value outside 1 to 3, puts the symbol directly before the
        // number.
        default: money = fs.CurrencyString + number; break;
    }
    return negative ? "-" + money : money;
}

}  // namespace nota
