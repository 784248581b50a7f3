/*
 * Checks TimeZoneOffset and FormatMailDate under fixed POSIX zone strings. ZoneGuard sets TZ for
 * the length of one scope and then puts back the old value or unsets it. Dates are built with
 * EncodeDate and EncodeTime and compared against full mail date strings.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/datetime.h"
#include "mail/mime/mail_date.h"

namespace nota::test {
namespace {

// Sets TZ for one test and puts the old value back afterwards.
class ZoneGuard {
public:
    // The old value is copied before setenv, since setenv may invalidate the pointer getenv
    // returned. tzset makes the C library read TZ again.
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Restoring and calling tzset again keeps the zone from leaking into later tests.
    ~ZoneGuard() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

// The offset is printed as a sign and four digits, the reverse of the POSIX sign. Half-hour and
// 45-minute zones keep their minutes.
TEST(TimeZoneOffset, SignHoursAndMinutes) {
    struct Case {
        const char* zone;
        const char* offset;
    };
    // POSIX zone strings count west of UTC as positive.
    const Case cases[] = {
        {"BRT3", "-0300"}, {"UTC0", "+0000"}, {"IST-5:30", "+0530"}, {"NST3:30", "-0330"}, {"CHAST-12:45", "+1245"}};
    for (const Case& c : cases) {
        ZoneGuard zone(c.zone);
        EXPECT_EQ(TimeZoneOffset(), c.offset) << c.zone;
    }
}

// The cases cover all twelve month names and all seven day names. The day of month has no leading
// zero, while the time fields are zero-padded.
TEST(FormatMailDate, EnglishNamesAndTheCurrentZone) {
    ZoneGuard zone("BRT3");
    struct Case {
        int y, mo, d, h, mi, s;
        const char* text;
    };
    const Case cases[] = {
        {2024, 3, 5, 7, 8, 9, "Tue, 5 Mar 2024 07:08:09 -0300"},
        {2024, 3, 10, 23, 59, 59, "Sun, 10 Mar 2024 23:59:59 -0300"},
        {2023, 1, 2, 0, 0, 0, "Mon, 2 Jan 2023 00:00:00 -0300"},
        {2023, 2, 1, 12, 0, 0, "Wed, 1 Feb 2023 12:00:00 -0300"},
        {2021, 4, 1, 1, 2, 3, "Thu, 1 Apr 2021 01:02:03 -0300"},
        {2021, 5, 14, 1, 2, 3, "Fri, 14 May 2021 01:02:03 -0300"},
        {2021, 6, 12, 1, 2, 3, "Sat, 12 Jun 2021 01:02:03 -0300"},
        {2021, 7, 31, 1, 2, 3, "Sat, 31 Jul 2021 01:02:03 -0300"},
        {2021, 8, 31, 1, 2, 3, "Tue, 31 Aug 2021 01:02:03 -0300"},
        {2021, 9, 30, 1, 2, 3, "Thu, 30 Sep 2021 01:02:03 -0300"},
        {2021, 10, 31, 1, 2, 3, "Sun, 31 Oct 2021 01:02:03 -0300"},
        {2021, 11, 30, 1, 2, 3, "Tue, 30 Nov 2021 01:02:03 -0300"},
        {2021, 12, 31, 1, 2, 3, "Fri, 31 Dec 2021 01:02:03 -0300"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMailDate(EncodeDate(c.y, c.mo, c.d) + EncodeTime(c.h, c.mi, c.s, 0)), c.text);
    // A time that rounds up to midnight names the next day consistently.
    EXPECT_EQ(FormatMailDate(EncodeDate(2024, 3, 6) - 1e-10), "Wed, 6 Mar 2024 00:00:00 -0300");
}

}  // namespace
}  // namespace nota::test
