/*
 * Turns field values into the text a user reads and into what a column of a given type stores, and
 * decides whether two values are equal. ConvertForType sends text through the locale-aware parsers
 * declared in value_from_user_text.h and other kinds through the variant's own conversions. Column
 * types it does not list get the VariantText string. SameValue counts two NULLs as equal.
 */
#include "db/dataset/value_in_field.h"

#include <cmath>

#include "core/datetime.h"
#include "core/numfmt.h"
#include "core/text.h"
#include "db/dataset/value_from_user_text.h"

namespace nota {

// A Boolean is read through AsInteger, so any nonzero value gives "True". A large unsigned integer
// goes through AsString, which keeps a value past 2^63 whole instead of reading it through
// IntToStr.
std::string VariantText(const TVariant& value) {
    switch (value.Type()) {
        case TVarType::Empty:
        case TVarType::Null: return {};
        case TVarType::Boolean: return value.AsInteger() ? "True" : "False";
        case TVarType::Integer: return value.IsLargeUnsigned() ? value.AsString() : IntToStr(value.AsInteger());
        case TVarType::Float:
        case TVarType::Currency: return FloatToStr(value.AsFloat());
        case TVarType::Date: return DateTimeToStr(value.AsFloat());
        case TVarType::String: return value.StringRef();
    }
    // Reached only for a variant type that the switch does not list.
    return {};
}

namespace {

// Blank text written to one of these column types is kept as text, while any other column type
// turns it into NULL (see ConvertForType). ftUnknown counts as text here.
bool IsTextType(TFieldType type) {
    switch (type) {
        case TFieldType::ftString:
        case TFieldType::ftMemo:
        case TFieldType::ftBlob:
        case TFieldType::ftBytes:
        case TFieldType::ftVarBytes:
        case TFieldType::ftUnknown: return true;
        default: return false;
    }
}

double NumberOf(const TVariant& value) {
    // Text goes through the locale's decimal separator (TVariant does so).
    return value.AsFloat();
}

}  // namespace

// NULL is checked before the column type, so it stays NULL for every type. Whitespace-only text
// then becomes NULL for non-text columns: "  " written to ftInteger gives Null, and StrToInt64
// never sees it.
TVariant ConvertForType(const TVariant& value, TFieldType type) {
    if (value.IsNull()) return TVariant::Null();
    const bool text = value.Type() == TVarType::String;
    if (text && !IsTextType(type) && Trim(value.StringRef()).empty()) return TVariant::Null();
    switch (type) {
        case TFieldType::ftBoolean:
            // For a value that is not text, anything nonzero counts as true: 0.5 gives true and 0
            // gives false.
            return TVariant::FromBoolean(text ? StrToBool(value.StringRef()) : value.AsFloat() != 0);
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc:
        case TFieldType::ftLargeint:
            // An Integer variant is returned unchanged for every integer column type, without
            // being narrowed to that column's range.
            if (value.Type() == TVarType::Integer) return value;  // an unsigned one past 2^63 stays whole
            // Text is trimmed before it is parsed, so " 42 " gives 42.
            return TVariant::FromInteger(text ? StrToInt64(Trim(value.StringRef())) : value.AsInteger());
        case TFieldType::ftFloat: return TVariant::FromFloat(NumberOf(value));
        case TFieldType::ftCurrency: return TVariant::FromCurrency(NumberOf(value));
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime: {
            TDateTime t = 0;
            if (text) {
                t = type == TFieldType::ftTime   ? StrToTime(value.StringRef())
                    : type == TFieldType::ftDate ? StrToDate(value.StringRef())
                                                 : StrToDateTime(value.StringRef());
            } else {
                // A value that is not text is taken through AsFloat as a day count with the time
                // as the fraction.
                t = value.AsFloat();
            }
            // A date column keeps the day only.
            if (type == TFieldType::ftDate) t = std::trunc(t);
            // For ftDate the value has already been cut to whole days: 45000.75 becomes 45000.
            // std::trunc rounds toward zero, so -1.25 becomes -1, not -2.
            return TVariant::FromDateTime(t);
        }
        // Text passes through unchanged. Any other value becomes its VariantText string, so a
        // Float 2.5 is stored as "2.5" with the locale's decimal separator.
        default: return text ? value : TVariant::FromString(VariantText(value));
    }
}

// One NULL value is never equal to a value that is not NULL, not even to an empty string. Two
// values that are both present are compared with TVariant's ==.
bool SameValue(const TVariant& a, const TVariant& b) {
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
    return a == b;
}

}  // namespace nota
