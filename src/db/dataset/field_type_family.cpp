/*
 * Maps each column data type to the family a persistent field must share with the column to bind.
 * Smallint, Integer, Word and AutoInc share one family, as do the three date and time types, while
 * Largeint, Bytes and VarBytes each stand alone.
 */
#include "db/dataset/field_type_family.h"

namespace nota {

TypeFamily FamilyOf(TFieldType type) {
    switch (type) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc: return TypeFamily::Integer;
        case TFieldType::ftLargeint: return TypeFamily::Largeint;
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency: return TypeFamily::Float;
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime: return TypeFamily::DateTime;
        case TFieldType::ftString: return TypeFamily::String;
        case TFieldType::ftBoolean: return TypeFamily::Boolean;
        case TFieldType::ftMemo:
        case TFieldType::ftBlob: return TypeFamily::Blob;
        case TFieldType::ftBytes: return TypeFamily::Bytes;
        case TFieldType::ftVarBytes: return TypeFamily::VarBytes;
        case TFieldType::ftUnknown: return TypeFamily::None;
    }
    // A value outside the listed enumerators falls through the switch and gets None.
    return TypeFamily::None;
}

}  // namespace nota
