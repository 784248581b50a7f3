// Dates as Internet mail writes them: "Tue, 5 Mar 2024 07:08:09 -0300".
#pragma once

#include <string>

#include "core/datetime.h"

namespace nota {

// English day and month names whatever the user's locale; the zone is the
// local offset in force now (see TimeZoneOffset), not at `value`.
std::string FormatMailDate(TDateTime value);

// "+hhmm" or "-hhmm": the local time zone's current offset from UTC,
// daylight saving included.
std::string TimeZoneOffset();

}  // namespace nota
