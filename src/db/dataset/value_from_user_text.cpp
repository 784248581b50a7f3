/*
 * Parses user-typed booleans, dates, times and date-times using the current locale's separators
 * and short date format. On failure it throws EConvertError naming the rejected text. Dates and
 * times are split into plain numbers at one separator and handed to TryEncodeDate or
 * TryEncodeTime, which decide whether the values are in range.
 */
#include "db/dataset/value_from_user_text.h"

#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/locale.h"
#include "core/text.h"

namespace nota {
namespace {

[[noreturn]] void Fail(std::string_view text, const char* what) {
    throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
}

// Splits "12/03/2024" into its numbers; false when anything but digits and
// the separator appears or a part is empty.
bool SplitNumbers(std::string_view text, char sep, std::vector<int>& out) {
    out.clear();
    int value = 0;
    int digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // A part with more than nine digits is refused, so the int cannot overflow.
            if (digits >= 9) return false;
            value = value * 10 + (c - '0');
            ++digits;
        } else if (c == sep) {
            if (digits == 0) return false;
            out.push_back(value);
            value = 0;
            digits = 0;
        } else {
            return false;
        }
    }
    // This rejects both empty text and a trailing separator.
    if (digits == 0) return false;
    out.push_back(value);
    return true;
}

bool TryDate(std::string_view text, TDateTime& out) {
    const TFormatSettings& fs = FormatSettings();
    std::vector<int> parts;
    if (!SplitNumbers(text, fs.DateSeparator, parts) || parts.size() != 3) return false;
    // The order of d, m and y in the short date format decides which is which.
    std::string order;
    for (char c : LowerCase(fs.ShortDateFormat)) {
        // Only the first of each letter counts, so "dd/mm/yyyy" gives the order "dmy". A format
        // that lacks any of the three letters falls back to dmy.
        if ((c == 'd' || c == 'm' || c == 'y') && order.find(c) == std::string::npos) order += c;
    }
    if (order.size() != 3) order = "dmy";
    int day = 0, month = 0, year = 0;
    for (size_t i = 0; i < 3; ++i) {
        if (order[i] == 'd') day = parts[i];
        if (order[i] == 'm') month = parts[i];
        if (order[i] == 'y') year = parts[i];
    }
    // Two-digit years pivot at 50: 49 becomes 2049 and 50 becomes 1950. A year of 100 or more is
    // taken as written.
    if (year < 100) year += year < 50 ? 2000 : 1900;
    return TryEncodeDate(year, month, day, out);
}

bool TryTime(std::string_view text, TDateTime& out) {
    std::vector<int> parts;
    if (!SplitNumbers(text, FormatSettings().TimeSeparator, parts)) return false;
    if (parts.size() < 2 || parts.size() > 3) return false;
    // Two or three parts are accepted, so "9:30" means 09:30:00. Milliseconds are always 0.
    return TryEncodeTime(parts[0], parts[1], parts.size() == 3 ? parts[2] : 0, 0, out);
}

}  // namespace

bool StrToBool(std::string_view text) {
    // Surrounding whitespace is trimmed and case is ignored, so " t " is true.
    const std::string t = Trim(text);
    if (SameText(t, "True") || SameText(t, "T")) return true;
    if (SameText(t, "False") || SameText(t, "F")) return false;
    Fail(text, "boolean value");
}

TDateTime StrToDate(std::string_view text) {
    TDateTime d;
    if (!TryDate(Trim(text), d)) Fail(text, "date");
    return d;
}

TDateTime StrToTime(std::string_view text) {
    TDateTime t;
    if (!TryTime(Trim(text), t)) Fail(text, "time");
    return t;
}

TDateTime StrToDateTime(std::string_view text) {
    const std::string t = Trim(text);
    const size_t blank = t.find(' ');
    TDateTime d = 0, tm = 0;
    if (blank == std::string::npos) {
        // Without a blank the text may be a date alone or a time alone, tried in that order.
        if (TryDate(t, d)) return d;
        if (TryTime(t, tm)) return tm;
        Fail(text, "date and time");
    }
    // The time part is trimmed again, so several blanks between the date and the time are allowed.
    if (!TryDate(t.substr(0, blank), d) || !TryTime(Trim(t.substr(blank + 1)), tm)) Fail(text, "date and time");
    // For a negative date the time is subtracted, so the time adds to the fraction's magnitude:
    // -10 with 0.25 gives -10.25.
    return d < 0 ? d - tm : d + tm;
}

}  // namespace nota
