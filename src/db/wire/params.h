// Statement parameters: a name, a data type and a value, written into the
// statement text by the client when it is executed.
#pragma once

#include <string>
#include <vector>

#include "db/wire/field_types.h"
#include "db/wire/variant.h"

namespace nota {

struct TDbParam {
    std::string Name;
    TFieldType DataType = TFieldType::ftUnknown;
    TVariant Value;  // unassigned counts as NULL

    void SetAsString(std::string_view v) {
        DataType = TFieldType::ftString;
        Value = TVariant::FromString(v);
    }
    void SetAsInteger(int64_t v) {
        DataType = TFieldType::ftInteger;
        Value = TVariant::FromInteger(v);
    }
    void SetAsFloat(double v) {
        DataType = TFieldType::ftFloat;
        Value = TVariant::FromFloat(v);
    }
    void SetAsCurrency(double v) {
        DataType = TFieldType::ftCurrency;
        Value = TVariant::FromCurrency(v);
    }
    void SetAsBoolean(bool v) {
        DataType = TFieldType::ftBoolean;
        Value = TVariant::FromBoolean(v);
    }
    void SetAsDate(TDateTime v) {
        DataType = TFieldType::ftDate;
        Value = TVariant::FromDateTime(v);
    }
    void SetAsTime(TDateTime v) {
        DataType = TFieldType::ftTime;
        Value = TVariant::FromDateTime(v);
    }
    void SetAsDateTime(TDateTime v) {
        DataType = TFieldType::ftDateTime;
        Value = TVariant::FromDateTime(v);
    }
    void Clear() { Value = TVariant::Null(); }
};

using TDbParams = std::vector<TDbParam>;

}  // namespace nota
