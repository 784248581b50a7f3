/*
 * Turns the text of result columns into integers, doubles and date-time values. Integers and BIT
 * bytes are folded directly, and float text is shape-checked before std::from_chars parses it.
 * Date forms read digits at fixed positions through Digits and check the calendar in Compose,
 * which returns false instead of raising. TIMESTAMP text is laid out according to its column
 * length.
 */
#include "db/wire/value_from_wire.h"

#include <charconv>
#include <string>

#include "core/exceptions.h"
#include "db/wire/errors.h"

namespace nota {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number in text[pos, pos+n), or -1 when the text is too short or not digits.
int Digits(std::string_view text, size_t pos, size_t n) {
    if (pos + n > text.size()) return -1;
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (!IsDigit(text[i])) return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// Years below 70 fall in the 2000s and the rest in the 1900s: 69 gives 2069 and 70 gives 1970. A
// failed read of -1 stays -1, so Compose rejects it.
int TwoDigitYear(int yy) { return yy < 0 ? -1 : yy < 70 ? 2000 + yy : 1900 + yy; }

bool Compose(int y, int mo, int d, int h, int mi, int s, TDateTime& out) {
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return false;
    TDateTime date, time;
    if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time)) return false;
    // For a negative date serial the time is subtracted, so the time fraction grows away from zero
    // along with the day number.
    out = date < 0 ? date - time : date + time;
    return true;
}

[[noreturn]] void NotAFloat(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

}  // namespace

int64_t ColumnToInteger(std::string_view text) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    uint64_t v = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) v = v * 10 + static_cast<uint64_t>(text[i] - '0');
    // The magnitude is gathered unsigned and negated in two's complement: for "-5", v is 5 and ~5
    // + 1 cast to int64_t is -5. Text with no digits gives 0.
    return static_cast<int64_t>(negative ? ~v + 1 : v);
}

int64_t ColumnBitsToInteger(std::string_view bytes) {
    uint64_t v = 0;
    for (const char c : bytes) v = (v << 8) | static_cast<unsigned char>(c);
    return static_cast<int64_t>(v);
}

double ColumnToFloat(std::string_view text) {
    size_t i = 0;
    // The sign is skipped here and applied at the end, because std::from_chars takes no leading
    // '+'. "-1.5e3" is parsed from "1.5e3" as 1500 and returned as -1500.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const size_t mantissaStart = i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    // At least one digit must appear before or after the point, so ".5" passes and "." raises.
    if (digits == 0) NotAFloat(text);
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const size_t expStart = ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        const size_t expDigits = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        if (i == expDigits || i != text.size())
            throw EConvertError("'" + std::string(text.substr(expStart)) + "' is not a valid integer value");
    }
    if (i != text.size()) NotAFloat(text);
    double v = 0;
    const char* first = text.data() + mantissaStart;
    const auto r = std::from_chars(first, text.data() + text.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: the nearest the type holds.
        v = std::strtod(std::string(text.substr(mantissaStart)).c_str(), nullptr);
    } else if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        NotAFloat(text);
    }
    return (mantissaStart > 0 && text[0] == '-') ? -v : v;
}

bool ColumnToDate(std::string_view t, TDateTime& out) {
    return Compose(Digits(t, 0, 4), Digits(t, 5, 2), Digits(t, 8, 2), 0, 0, 0, out);
}

bool ColumnToDateTime(std::string_view t, TDateTime& out) {
    return Compose(Digits(t, 0, 4), Digits(t, 5, 2), Digits(t, 8, 2), Digits(t, 11, 2), Digits(t, 14, 2),
                   Digits(t, 17, 2), out);
}

bool ColumnToTimestamp(std::string_view t, uint32_t length, TDateTime& out) {
    // Fourteen digits read as year, month, day, hour, minute and second. Twelve and ten read the
    // same with a two-digit year, ten without seconds. Eight and six are dates only, four gives
    // year and month on day 1, and two gives a year in month 1 on day 1.
    switch (length) {
        case 14:
            return Compose(Digits(t, 0, 4), Digits(t, 4, 2), Digits(t, 6, 2), Digits(t, 8, 2), Digits(t, 10, 2),
                           Digits(t, 12, 2), out);
        case 12:
            return Compose(TwoDigitYear(Digits(t, 0, 2)), Digits(t, 2, 2), Digits(t, 4, 2), Digits(t, 6, 2),
                           Digits(t, 8, 2), Digits(t, 10, 2), out);
        case 10:
            return Compose(TwoDigitYear(Digits(t, 0, 2)), Digits(t, 2, 2), Digits(t, 4, 2), Digits(t, 6, 2),
                           Digits(t, 8, 2), 0, out);
        case 8: return Compose(Digits(t, 0, 4), Digits(t, 4, 2), Digits(t, 6, 2), 0, 0, 0, out);
        case 6: return Compose(TwoDigitYear(Digits(t, 0, 2)), Digits(t, 2, 2), Digits(t, 4, 2), 0, 0, 0, out);
        case 4: return Compose(TwoDigitYear(Digits(t, 0, 2)), Digits(t, 2, 2), 1, 0, 0, 0, out);
        case 2: return Compose(TwoDigitYear(Digits(t, 0, 2)), 1, 1, 0, 0, 0, out);
        default:
            // 19, or 21 to 26 for a column with fractions of a second, which
            // are read as whole seconds.
            if (length == 19 || (length >= 21 && length <= 26)) return ColumnToDateTime(t, out);
            throw EDatabaseError("Invalid FIELD_TYPE_TIMESTAMP Field.Length (" + std::to_string(length) + ")");
    }
}

TDateTime ColumnToTime(std::string_view t, std::string_view fieldName) {
    auto wrong = [&]() {
        return EConvertError("Wrong time format. Field " + std::string(fieldName) + ", value " + std::string(t));
    };
    const bool negative = !t.empty() && t[0] == '-';
    // The colon must fall within the first five characters, so at most four characters, a minus
    // sign included, come before it. For "-838:59:59", hours are read as 838 from the three digits
    // after the sign.
    const size_t colon = t.substr(0, 5).find(':');
    const size_t hoursStart = negative ? 1 : 0;
    if (colon == std::string_view::npos || colon <= hoursStart) throw wrong();
    const int hours = Digits(t, hoursStart, colon - hoursStart);
    const int minutes = Digits(t, colon + 1, 2);
    const int seconds = Digits(t, colon + 4, 2);
    // seconds is tested before t[colon + 3] is read. A valid seconds read means the text reaches
    // colon + 6, so that index is in range.
    if (hours < 0 || minutes < 0 || seconds < 0 || t[colon + 3] != ':') throw wrong();
    // Hours may pass 24: 30:00:00 gives 1.25 days.
    const TDateTime v = hours / 24.0 + (minutes * 60 + seconds) / 86400.0;
    return negative ? -v : v;
}

}  // namespace nota
