/*
 * Converts between calendar dates and times and day-count values, and formats those values with
 * letter patterns. Encoding checks the parts, turns the date into a Gregorian day count moved to
 * the 1899 base, and adds the time as a fraction of a day. Decoding first splits a value into a
 * whole day and a millisecond of that day with one shared rounding step. DecodeDateTime and
 * DayOfWeek both use that step, so they agree on the day. Format walks the pattern once and reads
 * the separators and the patterns for c from the shared format settings when it is called.
 */
#include "core/datetime.h"

#include <cmath>
#include <ctime>

#include "core/exceptions.h"
#include "core/locale.h"

namespace nota {
namespace {

constexpr int64_t kUnixEpochSerial = 25569;  // 01/01/1970 as a day count
constexpr int64_t kMsPerDay = 86400000;

// Counts days from 01/01/1970, which gives 0, for a Gregorian date. The year is taken to start in
// March so that a leap day falls at its end, and whole 400-year eras keep the arithmetic right for
// years before zero.
int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: splits a day count since 01/01/1970 into year, month and day. It
// again treats March as the first month of the shifted year, then moves January and February into
// the next calendar year.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

const char* const kShortMonths[] = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
const char* const kLongMonths[] = {"janeiro", "fevereiro", "mar\xE7o", "abril",   "maio",     "junho",
                                   "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
const char* const kShortDays[] = {"dom",
                                  "seg",
                                  "ter",
                                  "qua",
                                  "qui",
                                  "sex",
                                  "s\xE1"
                                  "b"};
const char* const kLongDays[] = {"domingo",
                                 "segunda-feira",
                                 "ter\xE7"
                                 "a-feira",
                                 "quarta-feira",
                                 "quinta-feira",
                                 "sexta-feira",
                                 "s\xE1"
                                 "bado"};

// Left-pads with zeros up to width and never cuts: Pad(7, 2) is "07" and Pad(2024, 2) stays
// "2024", so callers take the year modulo 100 themselves.
std::string Pad(int v, int width) {
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

// Declared here and defined further down; it calls itself one level deep for the c letter.
void Format(std::string& out, std::string_view f, const DateParts& p, int dow, int depth);

}  // namespace

bool IsValidDate(int year, int month, int day) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before kDays[month - 1] is read, so the index stays within the twelve
    // entries.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    // February gains its 29th day only in leap years: 2000 qualifies, 1900 does not.
    const int last = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
    return day <= last;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (!IsValidDate(year, month, day)) return false;
    // Example: 01/01/1970 gives day 0 from DaysFromCivil plus 25569, and 30/12/1899 gives 0.
    out = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                              kUnixEpochSerial);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
    return d;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
    // Example: 06:00:00.000 is 21600000 ms, which divided by 86400000 gives 0.25. The integer
    // product stays below 86400000, well inside int.
    out = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / kMsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime t;
    if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError("Invalid argument to time encode");
    return t;
}

namespace {

// The day and the millisecond of that day a value stands for, rounded to the
// millisecond (so a hair before midnight is the next day at 00:00).
void SplitDayAndTime(TDateTime value, int64_t& days, int64_t& ms) {
    if (value >= 0) {
        // Example: 2.9999999999 rounds to 259200000 ms, which is day 3 at 00:00.
        const int64_t total = std::llround(value * kMsPerDay);
        days = total / kMsPerDay;
        ms = total % kMsPerDay;
    } else {
        // Before 30/12/1899 the whole part counts days backwards and the
        // fraction is still the time of that day.
        days = static_cast<int64_t>(std::trunc(value));
        // Example: -1.25 gives day -1 and 21600000 ms, which is 29/12/1899 06:00. The fraction is
        // read as a positive time even though the value is below zero.
        ms = std::llround(std::fabs(value - std::trunc(value)) * kMsPerDay);
        if (ms >= kMsPerDay) {
            ms -= kMsPerDay;
            --days;
        }
    }
}

}  // namespace

DateParts DecodeDateTime(TDateTime value) {
    DateParts p;
    // A NaN or infinite value gives the default parts, 30/12/1899 00:00.
    if (!std::isfinite(value)) return p;
    int64_t days;
    int64_t ms;
    SplitDayAndTime(value, days, ms);
    // The day count is moved from the 1899 base to the 1970 base that CivilFromDays counts from.
    CivilFromDays(days - kUnixEpochSerial, p.Year, p.Month, p.Day);
    // ms is below 86400000 here, so the hour needs no modulo.
    p.Hour = static_cast<int>(ms / 3600000);
    p.Minute = static_cast<int>(ms / 60000 % 60);
    p.Second = static_cast<int>(ms / 1000 % 60);
    p.MSec = static_cast<int>(ms % 1000);
    return p;
}

int DayOfWeek(TDateTime value) {
    // The weekday of the date DecodeDateTime gives, so a formatted day name
    // never disagrees with the day number printed next to it.
    int64_t days = 0;
    int64_t ms;
    // A non-finite value counts as day 0, the same day as DecodeDateTime's default. Example: day 1
    // gives (7 % 7) + 1 = 1, Sunday; day -1 gives 6, Friday. The second modulo keeps negative days
    // in range.
    if (std::isfinite(value)) SplitDayAndTime(value, days, ms);
    // 30/12/1899 was a Saturday (7).
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    // The milliseconds come from the same clock reading as the seconds, so the date and time parts
    // belong to one instant.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

// floor drops the time of day, giving midnight of today.
TDateTime Date() { return std::floor(Now()); }

namespace {

void Format(std::string& out, std::string_view f, const DateParts& p, int dow, int depth) {
    const TFormatSettings& fs = FormatSettings();
    // Set after an h run so that a following m or mm prints minutes. A y, d or m run clears it,
    // while separators and all other letters leave it as it is.
    bool lastWasHour = false;
    // With an am/pm marker the hour is on the 12-hour clock (0 and 12 show as 12).
    const bool twelveHour = f.find("am/pm") != std::string_view::npos || f.find("AM/PM") != std::string_view::npos;
    // Example: 00:30 shows hour 12, 13:05 shows 1, and 12:00 stays 12.
    const int hour = twelveHour ? (p.Hour % 12 == 0 ? 12 : p.Hour % 12) : p.Hour;
    size_t i = 0;
    auto countRun = [&](char c) {
        size_t n = 0;
        while (i + n < f.size() && (f[i + n] | 0x20) == c) ++n;
        return n;
    };
    while (i < f.size()) {
        const char c = f[i];
        const char lc = static_cast<char>(c | 0x20);
        if (c == '"' || c == '\'') {
            // A quote with no closing partner copies the rest of the pattern as text and ends the
            // loop.
            const size_t end = f.find(c, i + 1);
            const size_t stop = end == std::string_view::npos ? f.size() : end;
            out.append(f.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (c == '/') {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == ':') {
            out += fs.TimeSeparator;
            ++i;
            continue;
        }
        // depth stops the expansion after one level, so a c inside the short date or long time
        // format is copied as a plain letter.
        if (lc == 'c' && depth == 0) {
            Format(out, fs.ShortDateFormat, p, dow, 1);
            // The time follows only when some part of it is nonzero, so a plain date prints
            // without 00:00:00.
            if (p.Hour || p.Minute || p.Second || p.MSec) {
                out += ' ';
                Format(out, fs.LongTimeFormat, p, dow, 1);
            }
            ++i;
            continue;
        }
        if (lc == 'a' && (f.substr(i, 5) == "am/pm" || f.substr(i, 5) == "AM/PM")) {
            // The marker keeps the pattern's own case: am or pm for "am/pm", AM or PM for "AM/PM".
            out += p.Hour < 12 ? f.substr(i, 2) : f.substr(i + 3, 2);
            i += 5;
            continue;
        }
        if (lc == 'y') {
            const size_t n = countRun('y');
            // One or two y give the last two digits and three or more give the full year: 2024 is
            // "24" or "2024".
            out += n <= 2 ? Pad(p.Year % 100, 2) : Pad(p.Year, 4);
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == 'd') {
            const size_t n = countRun('d');
            // dow is 1 for Sunday, so both name tables start at Sunday.
            if (n == 1)
                out += std::to_string(p.Day);
            else if (n == 2)
                out += Pad(p.Day, 2);
            else if (n == 3)
                out += kShortDays[dow - 1];
            else
                out += kLongDays[dow - 1];
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == 'm') {
            const size_t n = countRun('m');
            // A run of one or two right after an hour means minutes; mmm and mmmm stay month names
            // even there.
            if (lastWasHour && n <= 2)
                out += n == 1 ? std::to_string(p.Minute) : Pad(p.Minute, 2);
            else if (n == 1)
                out += std::to_string(p.Month);
            else if (n == 2)
                out += Pad(p.Month, 2);
            else if (n == 3)
                out += kShortMonths[p.Month - 1];
            else
                out += kLongMonths[p.Month - 1];
            i += n;
            lastWasHour = false;
            continue;
        }
        if (lc == 'h') {
            const size_t n = countRun('h');
            out += n == 1 ? std::to_string(hour) : Pad(hour, 2);
            i += n;
            lastWasHour = true;
            continue;
        }
        if (lc == 'n' || lc == 's') {
            const size_t n = countRun(lc);
            const int v = lc == 'n' ? p.Minute : p.Second;
            out += n == 1 ? std::to_string(v) : Pad(v, 2);
            i += n;
            continue;
        }
        if (lc == 'z') {
            const size_t n = countRun('z');
            // One or two z print the milliseconds unpadded, and three or more pad them to three
            // digits: 5 is "5" or "005".
            out += n >= 3 ? Pad(p.MSec, 3) : std::to_string(p.MSec);
            i += n;
            continue;
        }
        out += c;
        ++i;
    }
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value) {
    std::string out;
    const DateParts p = DecodeDateTime(value);
    // An empty pattern falls back to c, the short date plus any time. The weekday comes from the
    // value itself, through the same rounded day as the parts.
    Format(out, format.empty() ? std::string_view("c") : format, p, DayOfWeek(value), 0);
    return out;
}

std::string DateToStr(TDateTime value) { return FormatDateTime(FormatSettings().ShortDateFormat, value); }
std::string TimeToStr(TDateTime value) { return FormatDateTime(FormatSettings().LongTimeFormat, value); }
std::string DateTimeToStr(TDateTime value) { return FormatDateTime("c", value); }

}  // namespace nota
