// Date-times are day counts since 30/12/1899 with the time of day as the
// fraction: 1.25 is 31/12/1899 06:00. An empty date reads as 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nota {

using TDateTime = double;

bool IsValidDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
// Raises EConvertError("Invalid argument to date encode") for an impossible date.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
TDateTime EncodeTime(int hour, int min, int sec, int msec);

struct DateParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
};
// Rounds to the millisecond; a time that rounds up to midnight moves to the next day.
DateParts DecodeDateTime(TDateTime value);
int DayOfWeek(TDateTime value);  // 1 = Sunday .. 7 = Saturday

TDateTime Now();
TDateTime Date();

// Formats with the letters d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss
// z zzz am/pm, "/" and ":" for the locale's separators, c for the short date
// and long time, text in quotes copied. Letters are case-insensitive; an "m"
// right after an hour means minutes.
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string DateToStr(TDateTime value);      // short date format
std::string TimeToStr(TDateTime value);      // long time format
std::string DateTimeToStr(TDateTime value);  // date, and the time when there is one

}  // namespace nota
