// Column text of a result row to typed values. The server writes numbers
// with "." and dates as YYYY-MM-DD whatever the user's locale is, so these
// conversions never look at the locale settings.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/datetime.h"

namespace nota {

// An optional "-" and decimal digits; reading stops at anything else.
int64_t ColumnToInteger(std::string_view text);

// A BIT column's value: its bytes, most significant first.
int64_t ColumnBitsToInteger(std::string_view bytes);

// Decimal text with an optional sign, "." and an optional exponent. Raises
// EConvertError "'%s' is not a valid floating point value", or for a bad
// exponent "'%s' is not a valid integer value".
double ColumnToFloat(std::string_view text);

// The date and date-time forms give false when the text is not a valid
// calendar date and time (as the zero date "0000-00-00" is not).
[[nodiscard]] bool ColumnToDate(std::string_view text, TDateTime& out);      // YYYY-MM-DD
[[nodiscard]] bool ColumnToDateTime(std::string_view text, TDateTime& out);  // YYYY-MM-DD HH:NN:SS
// TIMESTAMP columns by their column length: 19 (and 20 to 26, with a
// fraction of a second) as a date-time, else 14, 12, 10, 8, 6, 4 or 2 digits.
// Any other length raises EDatabaseError.
[[nodiscard]] bool ColumnToTimestamp(std::string_view text, uint32_t columnLength, TDateTime& out);

// [-]H...:MM:SS as a day fraction (hours may pass 23). Raises EConvertError
// "Wrong time format. Field %s, value %s".
TDateTime ColumnToTime(std::string_view text, std::string_view fieldName);

}  // namespace nota
