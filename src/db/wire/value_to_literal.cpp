/*
 * Writes values as SQL literal text for statements sent to the server. ParamLiteral picks a form
 * from the field type, or from the variant's own type when the field type is unknown. It hands
 * floats to ProtocolFloatText, dates and times to the text writers and strings to QuoteString.
 * Floats use "." as the decimal point, whatever the locale.
 */
#include "db/wire/value_to_literal.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/numfmt.h"

namespace nota {

std::string ProtocolFloatText(double value) {
    // Zero, infinities and NaN go through FloatToStr with fixed separators instead of the digit
    // rebuilding below.
    if (!std::isfinite(value) || value == 0) {
        TFormatSettings fs;
        fs.DecimalSeparator = '.';
        fs.ThousandSeparator = ',';
        return FloatToStr(value, fs);
    }
    // The shortest digits that read back as this very double. Fifteen
    // digits are not enough: 0.1+0.2 would be written as 0.3, so a row
    // holding it could not be told from a row holding 0.3, and a value
    // written back would lose its last bits.
    char buf[64];
    // Scientific form without a precision gives the shortest digits that round-trip. These are
    // then split into a digit string and a decimal exponent.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));  // [-]d[.ddd]e(+|-)dd
    const size_t e = sci.find('e');
    const bool negative = sci[0] == '-';
    std::string digits;
    for (const char c : sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.') digits += c;
    int exponent = 0;
    // std::from_chars takes no leading '+', so that sign is stepped over; a '-' is read as part of
    // the number.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

    std::string out = negative ? "-" : "";
    const int n = static_cast<int>(digits.size());
    // 1.5e20 has digits "15" and exponent 20, so it is written "1.5E+20".
    if (exponent < -4 || exponent >= 17) {
        // Exponent form, as the general format writes it (1.5E+20, 1E-07).
        out += digits[0];
        if (n > 1) out += "." + digits.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
        return out + exp;
    }
    // 0.00012 has digits "12" and exponent -4, giving "0." plus three zeros plus "12".
    if (exponent < 0) return out + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    // 100 has the digit "1" and exponent 2, so it is padded to "100". 1234.5 falls through to the
    // split below: "1234", "." and "5".
    if (exponent + 1 >= n) return out + digits + std::string(static_cast<size_t>(exponent + 1 - n), '0');
    return out + digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
           digits.substr(static_cast<size_t>(exponent + 1));
}

std::string DateText(TDateTime value) {
    const DateParts p = DecodeDateTime(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
    return buf;
}

std::string DateTimeText(TDateTime value) {
    const DateParts p = DecodeDateTime(value);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second);
    return buf;
}

std::string TimeText(TDateTime value) {
    // Rounded to whole seconds of the absolute value, with hours allowed past 24: -1.5 days is
    // 129600 seconds, written "-36:00:00". A value that rounds to zero gets no minus sign.
    const long long total = std::llround(std::fabs(value) * 86400.0);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%02lld:%02lld:%02lld", value < 0 && total > 0 ? "-" : "", total / 3600,
                  total / 60 % 60, total % 60);
    return buf;
}

std::string QuoteString(std::string_view bytes, bool backslashEscapes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '\'';
    // Without backslash escapes, only the quote needs care, and it is doubled: it's becomes
    // 'it''s'.
    if (!backslashEscapes) {
        for (const char c : bytes) {
            if (c == '\'') out += '\'';
            out += c;
        }
        out += '\'';
        return out;
    }
    for (const char c : bytes) {
        switch (c) {
            case '\0': out += "\\0"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\x1A': out += "\\Z"; break;
            case '"': out += "\\\""; break;
            case '\'': out += "\\'"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    out += '\'';
    return out;
}

std::string ParamLiteral(TFieldType type, const TVariant& value, int serverMajor, bool backslashEscapes) {
    if (value.IsNull()) return "NULL";
    // An unknown field type is inferred from the variant: integers become ftLargeint, dates become
    // ftDateTime, and anything unlisted is treated as a string.
    if (type == TFieldType::ftUnknown) {
        switch (value.Type()) {
            case TVarType::Boolean: type = TFieldType::ftBoolean; break;
            case TVarType::Integer: type = TFieldType::ftLargeint; break;
            case TVarType::Float: type = TFieldType::ftFloat; break;
            case TVarType::Currency: type = TFieldType::ftCurrency; break;
            case TVarType::Date: type = TFieldType::ftDateTime; break;
            default: type = TFieldType::ftString; break;
        }
    }
    switch (type) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc:
        case TFieldType::ftLargeint:
            // An integer's own digits: an unsigned one past 2^63 keeps them.
            return value.Type() == TVarType::Integer ? value.AsString() : std::to_string(value.AsInteger());
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency: return ProtocolFloatText(value.AsFloat());
        case TFieldType::ftBoolean:
            // Servers with major version 5 or later get a bit literal; older ones get 1 or 0.
            if (serverMajor >= 5) return value.AsBoolean() ? "b'1'" : "b'0'";
            return value.AsBoolean() ? "1" : "0";
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime: {
            const TDateTime d = value.AsDateTime();
            // The zero date gives the same all-zero date-time literal for ftDate, ftTime and
            // ftDateTime alike.
            if (d == kZeroDate) return "'0000-00-00 00:00:00'";
            if (type == TFieldType::ftDate) return "'" + DateText(d) + "'";
            if (type == TFieldType::ftTime) return "'" + TimeText(d) + "'";
            return "'" + DateTimeText(d) + "'";
        }
        default:
            return QuoteString(value.Type() == TVarType::String ? value.StringRef() : value.AsString(),
                               backslashEscapes);
    }
}

}  // namespace nota
