// Which field class may stand for which column: a persistent field binds only
// to a column whose data type is of the same family.
#pragma once

#include "db/wire/field_types.h"

namespace nota {

enum class TypeFamily { None, Integer, Largeint, Float, DateTime, String, Boolean, Blob, Bytes, VarBytes };

TypeFamily FamilyOf(TFieldType type);

// Types whose field and column sizes must also be equal.
inline bool SizeMustMatch(TFieldType type) { return type == TFieldType::ftBytes || type == TFieldType::ftVarBytes; }

}  // namespace nota
