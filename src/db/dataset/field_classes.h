// The field classes: one per kind of column the system reads and writes.
#pragma once

#include "db/dataset/field.h"

namespace nota {

// Text. Writes are cut to the declared size; reads return the whole stored
// value, which may be longer when the column is wider than the declaration.
class TStringField : public TField {
public:
    explicit TStringField(int size = 20) : TField(TFieldType::ftString, size) {}
    TVariant Coerce(const TVariant& value) const override;

protected:
    TStringField(TFieldType type, int size) : TField(type, size) {}
};

// Integers with the range of their column type; a value outside it is
// refused rather than wrapped.
class TIntegerField : public TField {
public:
    TIntegerField() : TIntegerField(TFieldType::ftInteger) {}
    TVariant Coerce(const TVariant& value) const override;
    int64_t MinValue() const { return min_; }
    int64_t MaxValue() const { return max_; }

protected:
    explicit TIntegerField(TFieldType type);
    std::string FormatDisplay(const TVariant& value) const override;

private:
    int64_t min_;
    int64_t max_;
};

class TSmallintField : public TIntegerField {
public:
    TSmallintField() : TIntegerField(TFieldType::ftSmallint) {}
};

class TWordField : public TIntegerField {
public:
    TWordField() : TIntegerField(TFieldType::ftWord) {}
};

class TAutoIncField : public TIntegerField {
public:
    TAutoIncField() : TIntegerField(TFieldType::ftAutoInc) {}
};

class TLargeintField : public TField {
public:
    TLargeintField() : TField(TFieldType::ftLargeint, 0) {}

protected:
    std::string FormatDisplay(const TVariant& value) const override;
};

class TFloatField : public TField {
public:
    TFloatField() : TField(TFieldType::ftFloat, 0) {}

protected:
    explicit TFloatField(TFieldType type, int size = 0) : TField(type, size) {}
    std::string FormatDisplay(const TVariant& value) const override;
};

class TCurrencyField : public TFloatField {
public:
    TCurrencyField() : TFloatField(TFieldType::ftCurrency) {}

protected:
    // Without a mask of its own a money field shows the locale's money format.
    std::string FormatDisplay(const TVariant& value) const override;
};

class TBooleanField : public TField {
public:
    TBooleanField() : TField(TFieldType::ftBoolean, 0) {}
};

class TDateTimeField : public TField {
public:
    TDateTimeField() : TField(TFieldType::ftDateTime, 0) {}

protected:
    explicit TDateTimeField(TFieldType type) : TField(type, 0) {}
    std::string FormatText(const TVariant& value) const override;
    std::string FormatDisplay(const TVariant& value) const override;
};

// Holds the date only: a time of day written to it is dropped.
class TDateField : public TDateTimeField {
public:
    TDateField() : TDateTimeField(TFieldType::ftDate) {}
};

class TTimeField : public TDateTimeField {
public:
    TTimeField() : TDateTimeField(TFieldType::ftTime) {}
};

class TBlobField : public TField {
public:
    TBlobField() : TField(TFieldType::ftBlob, 0) {}

protected:
    explicit TBlobField(TFieldType type) : TField(type, 0) {}
};

class TMemoField : public TBlobField {
public:
    TMemoField() : TBlobField(TFieldType::ftMemo) {}
};

class TBytesField : public TStringField {
public:
    explicit TBytesField(int size = 16) : TStringField(TFieldType::ftBytes, size) {}
};

class TVarBytesField : public TStringField {
public:
    explicit TVarBytesField(int size = 16) : TStringField(TFieldType::ftVarBytes, size) {}
};

// A field object of the class that stands for a column of `type`.
std::unique_ptr<TField> CreateFieldOfType(TFieldType type, int size);

}  // namespace nota
