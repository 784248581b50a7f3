/*
 * Reads and writes a field's value through its dataset. Reads go to FieldData or OldFieldData and
 * writes go to SetFieldData. A field with no dataset reads NULL and ignores writes. The typed
 * readers turn NULL into a zero value and convert text through ConvertForType. AsInteger reads
 * through AsLargeInt and then checks the 32-bit range.
 */
#include "db/dataset/field.h"

#include <cstdint>

#include "core/numfmt.h"
#include "db/dataset/dataset.h"
#include "db/dataset/dataset_error.h"
#include "db/dataset/value_in_field.h"

namespace nota {

TField::TField(TFieldType type, int size) : dataType_(type), size_(size) {}

TField::~TField() = default;

// Linear search of the dataset's field list by pointer identity; gives -1 when the field is
// unbound or not in the list.
int TField::Index() const {
    if (!dataSet_) return -1;
    const auto& fields = dataSet_->Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == this) return static_cast<int>(i);
    }
    return -1;
}

bool TField::IsNull() const { return Value().IsNull(); }

TVariant TField::Value() const {
    if (!dataSet_) return {};
    return dataSet_->FieldData(*this);
}

std::string TField::AsString() const {
    const TVariant v = Value();
    return v.IsNull() ? std::string() : FormatText(v);
}

// Numbers and dates of a text field are read in the user's locale; NULL is 0.
// A value that does not fit the integer it is read into is refused with a
// range error, never cut to a number of another size or sign.
int32_t TField::AsInteger() const {
    // Example: a stored 3000000000 passes AsLargeInt but is above INT32_MAX, so a range error
    // names the value instead of narrowing it.
    const int64_t v = AsLargeInt();
    if (v < INT32_MIN || v > INT32_MAX)
        throw EDatabaseError(FormatMessage(dbmsg::FieldRangeError, IntToStr(v), DisplayName(),
                                           IntToStr(INT32_MIN) + " to " + IntToStr(INT32_MAX)));
    return static_cast<int32_t>(v);
}

int64_t TField::AsLargeInt() const {
    const TVariant v = Value();
    if (v.IsNull()) return 0;
    // An unsigned value flagged as too large for int64 is refused with the int64 range in the
    // message.
    if (v.IsLargeUnsigned())
        throw EDatabaseError(FormatMessage(dbmsg::FieldRangeError, v.AsString(), DisplayName(),
                                           IntToStr(INT64_MIN) + " to " + IntToStr(INT64_MAX)));
    // Text goes through ConvertForType with the large-integer type; other kinds are read directly.
    if (v.Type() == TVarType::String) return ConvertForType(v, TFieldType::ftLargeint).AsInteger();
    return v.AsInteger();
}

double TField::AsFloat() const {
    const TVariant v = Value();
    if (v.IsNull()) return 0;
    if (v.Type() == TVarType::String) return ConvertForType(v, TFieldType::ftFloat).AsFloat();
    return v.AsFloat();
}

bool TField::AsBoolean() const {
    const TVariant v = Value();
    if (v.IsNull()) return false;
    // Every non-NULL kind goes through the boolean conversion, and any nonzero result counts as
    // true.
    return ConvertForType(v, TFieldType::ftBoolean).AsInteger() != 0;
}

TDateTime TField::AsDateTime() const {
    const TVariant v = Value();
    if (v.IsNull()) return 0;
    if (v.Type() == TVarType::String) return ConvertForType(v, TFieldType::ftDateTime).AsFloat();
    return v.AsFloat();
}

std::string TField::DisplayText() const {
    const TVariant v = Value();
    return v.IsNull() ? std::string() : FormatDisplay(v);
}

TVariant TField::OldValue() const {
    if (!dataSet_) return {};
    return dataSet_->OldFieldData(*this);
}

void TField::SetValue(const TVariant& value) {
    // A field with no dataset drops the write without raising.
    if (!dataSet_) return;
    dataSet_->SetFieldData(*this, value);
}

void TField::SetAsString(std::string_view value) { SetValue(TVariant::FromString(value)); }
void TField::SetAsInteger(int32_t value) { SetValue(TVariant::FromInteger(value)); }
void TField::SetAsLargeInt(int64_t value) { SetValue(TVariant::FromInteger(value)); }
void TField::SetAsFloat(double value) { SetValue(TVariant::FromFloat(value)); }
void TField::SetAsCurrency(double value) { SetValue(TVariant::FromCurrency(value)); }
void TField::SetAsBoolean(bool value) { SetValue(TVariant::FromBoolean(value)); }
void TField::SetAsDateTime(TDateTime value) { SetValue(TVariant::FromDateTime(value)); }
// Stores NULL, which the typed readers later return as 0, "" or date 0.
void TField::Clear() { SetValue(TVariant::Null()); }

// The base conversion by the field's own type; subclasses add size or range limits on top.
TVariant TField::Coerce(const TVariant& value) const { return ConvertForType(value, dataType_); }

std::string TField::FormatText(const TVariant& value) const { return VariantText(value); }

}  // namespace nota
