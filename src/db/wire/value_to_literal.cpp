#include "db/wire/value_to_literal.h"

#include <cmath>
#include <cstdio>

#include "core/numfmt.h"

namespace nota {

std::string ProtocolFloatText(double value) {
    TFormatSettings fs;
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = ',';
    return FloatToStr(value, fs);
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
    const long long total = std::llround(std::fabs(value) * 86400.0);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%02lld:%02lld:%02lld", value < 0 && total > 0 ? "-" : "", total / 3600,
                  total / 60 % 60, total % 60);
    return buf;
}

std::string QuoteString(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '\'';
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

std::string ParamLiteral(TFieldType type, const TVariant& value, int serverMajor) {
    if (value.IsNull()) return "NULL";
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
            return std::to_string(value.AsInteger());
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return ProtocolFloatText(value.AsFloat());
        case TFieldType::ftBoolean:
            if (serverMajor >= 5) return value.AsBoolean() ? "b'1'" : "b'0'";
            return value.AsBoolean() ? "1" : "0";
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime: {
            const TDateTime d = value.AsDateTime();
            if (d == kZeroDate) return "'0000-00-00 00:00:00'";
            if (type == TFieldType::ftDate) return "'" + DateText(d) + "'";
            if (type == TFieldType::ftTime) return "'" + TimeText(d) + "'";
            return "'" + DateTimeText(d) + "'";
        }
        default:
            return QuoteString(value.Type() == TVarType::String ? value.StringRef() : value.AsString());
    }
}

}  // namespace nota
