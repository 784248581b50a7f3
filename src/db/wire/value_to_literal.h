// Values written into statement text. The server reads numbers with "." and
// dates as 'YYYY-MM-DD', whatever the user's locale, so none of this uses the
// locale settings.
#pragma once

#include <string>
#include <string_view>

#include "core/datetime.h"
#include "db/wire/field_types.h"
#include "db/wire/variant.h"

namespace nota {

// 0001-01-01 00:00:00, the value of a date the server holds as zeros.
constexpr TDateTime kZeroDate = -693593.0;

// The shortest text that reads back as the same double, with "." as the
// decimal separator: 12.3 stays "12.3" (and matches a DECIMAL column
// exactly), 0.1+0.2 is "0.30000000000000004". Plain digits from 1E-04 up to
// 17 integer digits, the exponent form (1E-07, 1.5E+20) beyond. What people
// read (screen, notice, paper) keeps the 15-digit general format instead.
std::string ProtocolFloatText(double value);
std::string DateText(TDateTime value);      // YYYY-MM-DD
std::string DateTimeText(TDateTime value);  // YYYY-MM-DD HH:NN:SS
std::string TimeText(TDateTime value);      // [-]HH:NN:SS, hours past 23 allowed

// The bytes between single quotes, read back by the server byte for byte.
// With `backslashEscapes` (the server's default) \0 \n \r \Z \" \' \\ are
// escaped; without (a session in NO_BACKSLASH_ESCAPES mode, where "\'"
// would end the literal and let the rest become statement text) only the
// single quote is, by doubling it.
std::string QuoteString(std::string_view bytes, bool backslashEscapes = true);

// The literal that replaces a parameter placeholder. The parameter's data
// type decides the form; an unknown type falls back to the value's own.
// Booleans are b'1'/b'0' from server version 5 on, 1/0 before. Strings are
// quoted as QuoteString does for the session's `backslashEscapes`.
std::string ParamLiteral(TFieldType dataType, const TVariant& value, int serverMajorVersion,
                         bool backslashEscapes = true);

}  // namespace nota
