/*
 * Checks the date and time routines against fixed cases: a value is a count of days from
 * 30/12/1899 whose fraction is the time of day, encoding refuses impossible dates, decoding rounds
 * to the millisecond, and formatting follows the format settings that are current. Each fixture
 * test starts from the Brazilian settings, so a test that installs other settings changes only its
 * own results.
 */
#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/exceptions.h"
#include "core/locale.h"

namespace nota::test {
namespace {

class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override { SetFormatSettings(BrazilianFormatSettings()); }
};

TEST_F(DateTimeTest, DayCountsFromTheEpoch) {
    struct Case {
        int y, m, d;
        double serial;
    };
    // Each row is checked both ways: encoding gives the serial, and decoding the serial gives the
    // date back. Days before the epoch are negative (29/12/1899 is -1), and the table spans year 1
    // to year 9999.
    const Case cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 31, 1},     {1900, 1, 1, 2},    {1899, 12, 29, -1},      {2000, 2, 29, 36585},
        {1970, 1, 1, 25569}, {2026, 12, 12, 46368}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        const DateParts p = DecodeDateTime(c.serial);
        EXPECT_EQ(p.Year, c.y);
        EXPECT_EQ(p.Month, c.m);
        EXPECT_EQ(p.Day, c.d);
    }
}

TEST_F(DateTimeTest, ImpossibleDatesAreRefused) {
    TDateTime d;
    // 2023 and 1900 are not leap years while 2000 is, because a century year is leap only when
    // divisible by 400; month 13 and year 0 are outside the accepted ranges.
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, d));
    EXPECT_FALSE(TryEncodeDate(1900, 2, 29, d));
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, d));
    EXPECT_FALSE(TryEncodeDate(2024, 13, 1, d));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, d));
    // The throwing forms raise EConvertError where the Try form returns false, and hour 24 is
    // refused.
    EXPECT_THROW(EncodeDate(2024, 4, 31), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST_F(DateTimeTest, TimeIsTheFractionAndRoundsToTheMillisecond) {
    // The time is added to the date as a day fraction: 13:07:09.250 is 47229.25 seconds, about
    // 0.5466 of a day.
    const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(13, 7, 9, 250);
    const DateParts p = DecodeDateTime(t);
    EXPECT_EQ(p.Hour, 13);
    EXPECT_EQ(p.Minute, 7);
    EXPECT_EQ(p.Second, 9);
    EXPECT_EQ(p.MSec, 250);
    // A hair before midnight rounds onto the next day, not to 24:00:00.
    const DateParts q = DecodeDateTime(EncodeDate(2024, 3, 5) + 0.9999999999);
    EXPECT_EQ(q.Day, 6);
    EXPECT_EQ(q.Hour, 0);
    // Before the epoch the fraction is still the time of that day.
    const DateParts r = DecodeDateTime(-1.25);
    EXPECT_EQ(r.Day, 29);
    EXPECT_EQ(r.Hour, 6);
}

TEST_F(DateTimeTest, FormatsInTheLocale) {
    const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(8, 4, 9, 7);
    // Under the installed settings the day comes first and every part is zero-padded.
    EXPECT_EQ(DateToStr(t), "05/03/2024");
    EXPECT_EQ(TimeToStr(t), "08:04:09");
    EXPECT_EQ(DateTimeToStr(t), "05/03/2024 08:04:09");
    // A value with no fraction prints the date alone.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(DateToStr(0), "30/12/1899");
    // Single letters drop the padding, yy keeps the last two year digits and zzz pads the
    // milliseconds to three.
    EXPECT_EQ(FormatDateTime("d/m/yy h:n:s.zzz", t), "5/3/24 8:4:9.007");
    EXPECT_EQ(FormatDateTime("hh:mm", t), "08:04");  // m after an hour is minutes
    // Quoted text is copied as it stands.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd 'at' hh", t), "2024-03-05 at 08");
    // dddd and mmmm print the day and month names of the installed settings.
    EXPECT_EQ(FormatDateTime("dddd, d 'de' mmmm", t),
              "ter\xE7"
              "a-feira, 5 de mar\xE7o");
    // A default TFormatSettings with only DateSeparator changed shows that a '/' in the format
    // prints as the settings' separator, not as itself.
    TFormatSettings us;
    us.DateSeparator = '-';
    SetFormatSettings(us);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", t), "05-03-2024");
}

TEST_F(DateTimeTest, AnAmPmMarkerMakesTheHourTwelveHour) {
    struct Case {
        int hour, minute;
        const char* format;
        const char* text;
    };
    // With a marker, hour 0 prints as 12 and noon stays 12 with pm; the marker keeps the letter
    // case it is written in, and m after an hour still means minutes.
    const Case cases[] = {
        {13, 5, "h:nn am/pm", "1:05 pm"},   {0, 30, "hh:nn AM/PM", "12:30 AM"}, {12, 0, "h:nn am/pm", "12:00 pm"},
        {11, 59, "h:mm am/pm", "11:59 am"}, {13, 5, "hh:nn", "13:05"},  // no marker: the 24-hour clock
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, EncodeTime(c.hour, c.minute, 0, 0)), c.text) << c.format;
    // TimeToStr follows LongTimeFormat, so a marker there makes it twelve-hour: 18 becomes 06 PM.
    TFormatSettings us = BrazilianFormatSettings();
    us.LongTimeFormat = "hh:nn:ss AM/PM";
    SetFormatSettings(us);
    EXPECT_EQ(TimeToStr(EncodeTime(18, 45, 10, 0)), "06:45:10 PM");
}

TEST_F(DateTimeTest, SystemTimePatternsBecomeFormats) {
    struct Case {
        const char* pattern;
        const char* format;
        char separator;
    };
    const Case cases[] = {
        {"%d/%m/%Y", "dd/mm/yyyy", '/'}, {"%m/%d/%y", "mm/dd/yy", '/'}, {"%d.%m.%Y", "dd.mm.yyyy", '.'},
        {"%H:%M:%S", "hh:nn:ss", ':'},   {"%r", "hh:nn:ss AM/PM", ':'}, {"%I:%M:%S %p", "hh:nn:ss AM/PM", ':'},
        {"%T", "hh:nn:ss", ':'},
    };
    for (const auto& c : cases) {
        // Seeded with '?' so that a call which never writes the separator fails the check.
        char sep = '?';
        EXPECT_EQ(FormatFromStrftime(c.pattern, sep), c.format) << c.pattern;
        EXPECT_EQ(sep, c.separator) << c.pattern;
    }
    // A 12-hour pattern prints as such.
    EXPECT_EQ(FormatDateTime("hh:nn:ss AM/PM", EncodeTime(13, 5, 0, 0)), "01:05:00 PM");
}

TEST_F(DateTimeTest, DayOfWeek) {
    // Days run from 1 for Sunday to 7 for Saturday, as the 12/12 and 13/12/2026 pair shows.
    EXPECT_EQ(DayOfWeek(0), 7);  // 30/12/1899, a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 12)), 7);
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1);
    // The weekday is that of the date the value decodes to: a hair before
    // midnight rounds onto the next day, and before the epoch the whole part
    // counts days backwards with the fraction as the time of that day.
    struct Case {
        TDateTime value;
        int day;
        const char* text;
    };
    // -0.5 is still day 0, a Saturday, at noon; -1.25 is day -1, a Friday, at 06:00.
    const Case cases[] = {
        {EncodeDate(2026, 12, 12) + 0.9999999999, 1, "domingo 13/12/2026 00:00"},
        {EncodeDate(2026, 12, 12) + 0.5, 7,
         "s\xE1"
         "bado 12/12/2026 12:00"},
        {-0.5, 7,
         "s\xE1"
         "bado 30/12/1899 12:00"},
        {-1.25, 6, "sexta-feira 29/12/1899 06:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayOfWeek(c.value), c.day) << c.text;
        EXPECT_EQ(FormatDateTime("dddd dd/mm/yyyy hh:nn", c.value), c.text);
    }
}

}  // namespace
}  // namespace nota::test
