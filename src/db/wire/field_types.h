// Data types of columns, fields and parameters.
#pragma once

#include <string_view>

namespace nota {

// ftUnknown comes first, so a value-initialized TFieldType is ftUnknown.
enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftLargeint,
};

// "String", "Integer", ... as error messages name them.
std::string_view FieldTypeName(TFieldType type);

// ftMemo counts as a blob, not a string; ftBoolean, ftFloat, ftCurrency, ftBytes, ftVarBytes and
// ftUnknown fall in none of these groups.
inline bool IsStringType(TFieldType t) { return t == TFieldType::ftString; }
inline bool IsBlobType(TFieldType t) { return t == TFieldType::ftBlob || t == TFieldType::ftMemo; }
// ftAutoInc and ftLargeint count as integers together with the fixed-width kinds.
inline bool IsIntegerType(TFieldType t) {
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord ||
           t == TFieldType::ftAutoInc || t == TFieldType::ftLargeint;
}
inline bool IsDateTimeType(TFieldType t) {
    return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}

}  // namespace nota
