// Conversions of values as fields see them: text in the user's locale (the
// decimal separator, the short date format), values turned into what a
// column of a given type stores, and the equality that decides whether a
// field was changed.
#pragma once

#include <string>

#include "db/wire/field_types.h"
#include "db/wire/variant.h"

namespace nota {

// The value as a user reads it: numbers in the general format with the
// locale's decimal separator, date-times as DateTimeToStr, Booleans as
// "True"/"False", NULL as "".
std::string VariantText(const TVariant& value);

// `value` as a column of `type` holds it. Text is read in the user's locale
// (numbers, dates, "True"/"False"); blank text written to a non-text column
// means NULL. Raises EConvertError for text that does not convert.
TVariant ConvertForType(const TVariant& value, TFieldType type);

// Equal values of equal kinds; NULL and unassigned are the same. A changed
// field is one whose new value is not SameValue as its old value.
bool SameValue(const TVariant& a, const TVariant& b);

}  // namespace nota
