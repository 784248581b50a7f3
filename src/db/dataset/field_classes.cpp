/*
 * Gives each field class its own storing and display rules. String fields cut text to their size,
 * and integer fields check against their column range. When DisplayFormat is set, FormatDisplay
 * applies it as a number or date mask. CreateFieldOfType maps a column type to the class that
 * stands for it and falls back to a string field.
 */
#include "db/dataset/field_classes.h"

#include <cmath>

#include "core/datetime.h"
#include "core/numfmt.h"
#include "core/text.h"
#include "db/dataset/dataset_error.h"
#include "db/dataset/value_in_field.h"

namespace nota {

TVariant TStringField::Coerce(const TVariant& value) const {
    if (value.IsNull()) return TVariant::Null();
    // Non-string values are turned into text first, so 12 stored in a string field becomes "12".
    std::string text = value.Type() == TVarType::String ? value.StringRef() : VariantText(value);
    // Example: with Size 5, "abcdefg" is stored as "abcde"; a size of 0 or less leaves the text
    // uncut.
    if (Size() > 0 && text.size() > static_cast<size_t>(Size())) text.resize(Size());
    return TVariant::FromString(text);
}

TIntegerField::TIntegerField(TFieldType type) : TField(type, 0) {
    // ftAutoInc and ftInteger take the default 32-bit range.
    switch (type) {
        case TFieldType::ftSmallint:
            min_ = -32768;
            max_ = 32767;
            break;
        case TFieldType::ftWord:
            min_ = 0;
            max_ = 65535;
            break;
        default:
            min_ = INT32_MIN;
            max_ = INT32_MAX;
            break;
    }
}

TVariant TIntegerField::Coerce(const TVariant& value) const {
    // Conversion runs before the range check, so the check sees the stored integer; for example,
    // 70000 on a smallint field fails because it is above 32767.
    const TVariant stored = ConvertForType(value, DataType());
    // NULL skips the range check.
    if (stored.IsNull()) return stored;
    const int64_t v = stored.AsInteger();
    if (v < min_ || v > max_) {
        throw EDatabaseError(FormatMessage(dbmsg::FieldRangeError, IntToStr(v), DisplayName(),
                                           IntToStr(min_) + " to " + IntToStr(max_)));
    }
    return stored;
}

std::string TIntegerField::FormatDisplay(const TVariant& value) const {
    if (DisplayFormat().empty()) return FormatText(value);
    // The integer goes through the float formatter as a double, so its mask is a number mask.
    return FormatFloat(DisplayFormat(), static_cast<double>(value.AsInteger()));
}

std::string TLargeintField::FormatDisplay(const TVariant& value) const {
    if (DisplayFormat().empty()) return FormatText(value);
    return FormatFloat(DisplayFormat(), value.AsFloat());
}

std::string TFloatField::FormatDisplay(const TVariant& value) const {
    if (DisplayFormat().empty()) return FormatText(value);
    return FormatFloat(DisplayFormat(), value.AsFloat());
}

std::string TCurrencyField::FormatDisplay(const TVariant& value) const {
    // Without a mask this falls back to the locale money text, not to FormatText as the other
    // number fields do.
    if (DisplayFormat().empty()) return FormatMoney(value.AsFloat());
    return FormatFloat(DisplayFormat(), value.AsFloat());
}

std::string TDateTimeField::FormatText(const TVariant& value) const {
    // The stored value is a date-time number; the column type picks whether the date, the time or
    // both are written.
    switch (DataType()) {
        case TFieldType::ftDate: return DateToStr(value.AsFloat());
        case TFieldType::ftTime: return TimeToStr(value.AsFloat());
        default: return DateTimeToStr(value.AsFloat());
    }
}

std::string TDateTimeField::FormatDisplay(const TVariant& value) const {
    if (DisplayFormat().empty()) return FormatText(value);
    return FormatDateTime(DisplayFormat(), value.AsFloat());
}

std::unique_ptr<TField> CreateFieldOfType(TFieldType type, int size) {
    switch (type) {
        case TFieldType::ftString: return std::make_unique<TStringField>(size);
        case TFieldType::ftSmallint: return std::make_unique<TSmallintField>();
        case TFieldType::ftInteger: return std::make_unique<TIntegerField>();
        case TFieldType::ftWord: return std::make_unique<TWordField>();
        case TFieldType::ftAutoInc: return std::make_unique<TAutoIncField>();
        case TFieldType::ftLargeint: return std::make_unique<TLargeintField>();
        case TFieldType::ftFloat: return std::make_unique<TFloatField>();
        case TFieldType::ftCurrency: return std::make_unique<TCurrencyField>();
        case TFieldType::ftBoolean: return std::make_unique<TBooleanField>();
        case TFieldType::ftDate: return std::make_unique<TDateField>();
        case TFieldType::ftTime: return std::make_unique<TTimeField>();
        case TFieldType::ftDateTime: return std::make_unique<TDateTimeField>();
        case TFieldType::ftMemo: return std::make_unique<TMemoField>();
        case TFieldType::ftBlob: return std::make_unique<TBlobField>();
        case TFieldType::ftBytes: return std::make_unique<TBytesField>(size);
        case TFieldType::ftVarBytes: return std::make_unique<TVarBytesField>(size);
        // ftUnknown, and any value the switch does not name, falls through to a string field of
        // the given size.
        case TFieldType::ftUnknown: break;
    }
    return std::make_unique<TStringField>(size);
}

}  // namespace nota
