// Text typed by a user into a field (AsString on a date, time or Boolean
// field) read back with the locale's short date format and separators.
#pragma once

#include <string_view>

#include "core/datetime.h"

namespace nota {

// "True"/"False" (any case) and "T"/"F"; anything else raises EConvertError
// "'%s' is not a valid boolean value".
bool StrToBool(std::string_view text);

// A date in the order of the locale's short date format (day, month, year
// for dd/MM/yyyy), a time "hh:nn[:ss]", or a date followed by a time.
// Two-digit years below 50 are 20xx. Raises EConvertError
// "'%s' is not a valid date", "... time", "... date and time".
TDateTime StrToDate(std::string_view text);
TDateTime StrToTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text);

}  // namespace nota
