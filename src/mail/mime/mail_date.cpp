#include "mail/mime/mail_date.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace nota {

std::string TimeZoneOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Real zones lie within a day of UTC; the clamp only keeps the text short.
    const long minutes = std::clamp(local.tm_gmtoff / 60, -1439L, 1439L);
    const int magnitude = static_cast<int>(std::labs(minutes));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d%02d", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return buf;
}

std::string FormatMailDate(TDateTime value) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const DateParts p = DecodeDateTime(value);
    // The day of the week comes from the rounded date, so a time that rounds
    // up to midnight names the day it rounded into.
    TDateTime day = value;
    TryEncodeDate(p.Year, p.Month, p.Day, day);
    const int dow = DayOfWeek(day);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d ", kDays[dow - 1], p.Day, kMonths[p.Month - 1],
                  p.Year, p.Hour, p.Minute, p.Second);
    return buf + TimeZoneOffset();
}

}  // namespace nota
