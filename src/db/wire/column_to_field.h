// Column descriptions of a result turned into field descriptors: the data
// type a dataset field gets for each column, its size and its key flags.
#pragma once

#include <cstdint>
#include <string>

#include "db/wire/field_types.h"
#include "db/wire/replies.h"

namespace nota {

// Options of the record set that change the mapping.
struct TFieldMappingOptions {
    bool EnableBoolean = true;   // TINYINT(1) as Boolean
    bool BinaryAsString = true;  // binary strings stay strings
    bool LongStrings = true;     // strings over 256 characters stay strings
};

class TMySQLFieldDesc {
public:
    std::string Name;        // the column name (alias)
    std::string ActualName;  // the underlying column, or the alias for a renamed table
    std::string OrgName;     // the underlying column as the server gave it ("" for an expression)
    std::string TableName;   // table alias
    std::string OrgTable;    // underlying table
    int FieldNo = 0;         // 1-based
    uint8_t MySQLType = 0;
    TFieldType DataType = TFieldType::ftUnknown;
    uint32_t Size = 0;    // characters for strings, 0 for fixed-size types
    uint32_t Length = 0;  // the column length the server gave
    int Scale = 0;
    uint16_t Flags = 0;
    uint16_t Charset = 0;
    bool Required = false;
    bool IsKey = false;
    bool IsPrimaryKey = false;
    bool IsAutoIncrement = false;
    bool IsUnsigned = false;
    bool IsBinary = false;
    bool Fixed = false;
};

// The data type of a column. A type code outside the protocol raises
// EDatabaseError "Unknown MySQL datatype (N)".
TFieldType MapMySqlType(const TFieldPacket& field, const TFieldMappingOptions& options);

TMySQLFieldDesc MakeFieldDesc(const TFieldPacket& field, int index, const TFieldMappingOptions& options);

}  // namespace nota
