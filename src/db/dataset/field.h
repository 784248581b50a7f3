// A field object: a named, typed view of one column (or one calculated value)
// of the dataset's current record. Persistent fields are declared with the
// dataset and live as long as it does; without declarations the dataset
// creates one field per column at open and frees them at close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/datetime.h"
#include "db/wire/field_types.h"
#include "db/wire/variant.h"

namespace nota {

class TDataSet;

enum TFieldKind { fkData, fkCalculated };

// Declarative only: nothing in the dataset layer acts on it.
enum TAutoRefreshFlag { arNone, arAutoInc, arDefault };

class TField {
public:
    TField(TFieldType type, int size);
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    // Declaration.
    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(std::string name) { fieldName_ = std::move(name); }
    const std::string& DisplayLabel() const { return displayLabel_; }
    void SetDisplayLabel(std::string label) { displayLabel_ = std::move(label); }
    // The label when one is set, else the field name; used by the messages.
    const std::string& DisplayName() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
    TFieldType DataType() const { return dataType_; }
    TFieldKind FieldKind() const { return fieldKind_; }
    void SetFieldKind(TFieldKind kind) { fieldKind_ = kind; }
    bool Calculated() const { return fieldKind_ == fkCalculated; }
    int Size() const { return size_; }
    void SetSize(int size) { size_ = size; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    bool Required() const { return required_; }
    void SetRequired(bool value) { required_ = value; }
    bool Visible() const { return visible_; }
    void SetVisible(bool value) { visible_ = value; }
    const std::string& Origin() const { return origin_; }
    void SetOrigin(std::string origin) { origin_ = std::move(origin); }
    TAutoRefreshFlag AutoGenerateValue() const { return autoGenerate_; }
    void SetAutoGenerateValue(TAutoRefreshFlag value) { autoGenerate_ = value; }
    // Mask used by DisplayText: a number mask for numeric fields, a date
    // format for date and time fields; empty means the general format.
    const std::string& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(std::string format) { displayFormat_ = std::move(format); }

    // Binding, set by the dataset at open.
    TDataSet* DataSet() const { return dataSet_; }
    int FieldNo() const { return fieldNo_; }  // 1-based column, 0 for calculated fields
    int Index() const;                        // position in the dataset's field list
    bool IsBlob() const { return IsBlobType(dataType_); }

    // Reading: the value of the dataset's active record. NULL reads as 0,
    // "" and date 0.
    bool IsNull() const;
    TVariant Value() const;
    TVariant AsVariant() const { return Value(); }
    std::string AsString() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    double AsCurrency() const { return AsFloat(); }
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    std::string DisplayText() const;
    // The value the record had when it was fetched or last posted; NULL for
    // a record being inserted.
    TVariant OldValue() const;

    // Writing: edit or insert state only (calculated fields also while the
    // dataset computes them).
    void SetValue(const TVariant& value);
    void SetAsVariant(const TVariant& value) { SetValue(value); }
    void SetAsString(std::string_view value);
    void SetAsInteger(int32_t value);
    void SetAsLargeInt(int64_t value);
    void SetAsFloat(double value);
    void SetAsCurrency(double value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(TDateTime value);
    void Clear();

    // The stored form of `value` for this field: its kind, range and size.
    // Raises EConvertError for text that does not convert.
    virtual TVariant Coerce(const TVariant& value) const;

protected:
    // The text of a non-NULL stored value.
    virtual std::string FormatText(const TVariant& value) const;
    virtual std::string FormatDisplay(const TVariant& value) const { return FormatText(value); }

private:
    friend class TDataSet;

    std::string fieldName_;
    std::string displayLabel_;
    std::string origin_;
    std::string displayFormat_;
    TFieldType dataType_;
    TFieldKind fieldKind_ = fkData;
    TAutoRefreshFlag autoGenerate_ = arNone;
    int size_;
    bool readOnly_ = false;
    bool required_ = false;
    bool visible_ = true;

    TDataSet* dataSet_ = nullptr;
    int fieldNo_ = 0;
    int column_ = -1;    // index into the record's values, -1 when unbound
    int calcSlot_ = -1;  // index into the calculated values
};

}  // namespace nota
