/*
 * Maps a result's column description packets to the field descriptors a dataset uses.
 * MakeFieldDesc copies the packet's names, lengths and flags, calls MapMySqlType for the data
 * type, then derives the size, may turn long strings into Memo, and sets the key and required
 * flags. MapMySqlType picks the type from the type code, the UNSIGNED and BINARY flags, the
 * charset and the mapping options. FieldTypeName only gives each type a display name.
 */
#include "db/wire/column_to_field.h"

#include "core/text.h"
#include "db/wire/errors.h"
#include "db/wire/protocol.h"

namespace nota {

// Any type without a case here, ftUnknown included, is named "Unknown".
std::string_view FieldTypeName(TFieldType type) {
    switch (type) {
        case TFieldType::ftString: return "String";
        case TFieldType::ftSmallint: return "Smallint";
        case TFieldType::ftInteger: return "Integer";
        case TFieldType::ftWord: return "Word";
        case TFieldType::ftBoolean: return "Boolean";
        case TFieldType::ftFloat: return "Float";
        case TFieldType::ftCurrency: return "Currency";
        case TFieldType::ftDate: return "Date";
        case TFieldType::ftTime: return "Time";
        case TFieldType::ftDateTime: return "DateTime";
        case TFieldType::ftBytes: return "Bytes";
        case TFieldType::ftVarBytes: return "VarBytes";
        case TFieldType::ftAutoInc: return "AutoInc";
        case TFieldType::ftBlob: return "Blob";
        case TFieldType::ftMemo: return "Memo";
        case TFieldType::ftLargeint: return "Largeint";
        default: return "Unknown";
    }
}

// Charset 63 is the one this code treats as binary; a string type needs it as well as BINARY_FLAG
// to become bytes.
TFieldType MapMySqlType(const TFieldPacket& f, const TFieldMappingOptions& o) {
    const bool isUnsigned = f.Flags & UNSIGNED_FLAG;
    const bool isBinary = f.Flags & BINARY_FLAG;
    constexpr uint16_t kBinaryCharset = 63;
    switch (f.Type) {
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE: return TFieldType::ftFloat;
        case MYSQL_TYPE_TINY:
            // Only a TINYINT whose length is exactly 1 becomes Boolean, and only with
            // EnableBoolean. Otherwise the UNSIGNED flag decides: a length-4 unsigned TINYINT is
            // Word, a signed one is Smallint.
            if (o.EnableBoolean && f.Length == 1) return TFieldType::ftBoolean;
            return isUnsigned ? TFieldType::ftWord : TFieldType::ftSmallint;
        case MYSQL_TYPE_SHORT: return isUnsigned ? TFieldType::ftWord : TFieldType::ftSmallint;
        // An unsigned 32-bit column can hold values up to 2^32 - 1, beyond a signed 32-bit
        // Integer, so it widens to Largeint.
        case MYSQL_TYPE_LONG: return isUnsigned ? TFieldType::ftLargeint : TFieldType::ftInteger;
        case MYSQL_TYPE_NULL: return TFieldType::ftString;
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_DATETIME: return TFieldType::ftDateTime;
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_BIT: return TFieldType::ftLargeint;
        case MYSQL_TYPE_INT24: return TFieldType::ftInteger;
        case MYSQL_TYPE_DATE: return TFieldType::ftDate;
        case MYSQL_TYPE_TIME: return TFieldType::ftTime;
        case MYSQL_TYPE_YEAR: return TFieldType::ftWord;
        case MYSQL_TYPE_VARCHAR:
        case MYSQL_TYPE_VAR_STRING:
            // All three must hold for VarBytes: BinaryAsString off, BINARY_FLAG set, and charset
            // 63. A binary-flagged column in any other charset stays a String.
            if (!o.BinaryAsString && isBinary && f.Charset == kBinaryCharset) return TFieldType::ftVarBytes;
            return TFieldType::ftString;
        case MYSQL_TYPE_STRING:
            if (!o.BinaryAsString && isBinary && f.Charset == kBinaryCharset) return TFieldType::ftBytes;
            return TFieldType::ftString;
        case MYSQL_TYPE_ENUM:
        case MYSQL_TYPE_SET: return TFieldType::ftString;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
        // Blob types look only at BINARY_FLAG; BinaryAsString and the charset do not affect them.
        case MYSQL_TYPE_GEOMETRY: return isBinary ? TFieldType::ftBlob : TFieldType::ftMemo;
        // Any type code not listed above raises, so a new server type fails the open instead of
        // mapping silently.
        default: throw EDatabaseError("Unknown MySQL datatype (" + std::to_string(f.Type) + ")");
    }
}

TMySQLFieldDesc MakeFieldDesc(const TFieldPacket& f, int index, const TFieldMappingOptions& o) {
    TMySQLFieldDesc d;
    d.Name = f.Name;
    // When the packet names an underlying table and it differs from the alias (ignoring case), the
    // alias Name is used. Example: Table "t", OrgTable "orders" gives Name. An empty OrgTable (an
    // expression) or a matching one gives OrgName.
    d.ActualName = (!f.OrgTable.empty() && !SameText(f.OrgTable, f.Table)) ? f.Name : f.OrgName;
    d.OrgName = f.OrgName;
    d.TableName = f.Table;
    d.OrgTable = f.OrgTable;
    // FieldNo is 1-based: index 0 becomes field 1.
    d.FieldNo = index + 1;
    d.MySQLType = f.Type;
    d.DataType = MapMySqlType(f, o);
    d.Length = f.Length;
    d.Scale = f.Decimals;
    d.Flags = f.Flags;
    d.Charset = f.Charset;
    // Only string and byte types carry a size, taken from the server's column length as is; all
    // other types get 0.
    switch (d.DataType) {
        case TFieldType::ftString:
        case TFieldType::ftBytes:
        case TFieldType::ftVarBytes: d.Size = f.Length; break;
        default: d.Size = 0;
    }
    // With LongStrings off, a String of Length 300 becomes Memo with Size 0. Length 256 stays a
    // String because the test is strictly greater than 256.
    if (d.DataType == TFieldType::ftString && !o.LongStrings && d.Size > 256) {
        d.DataType = TFieldType::ftMemo;
        d.Size = 0;
    }
    // A NOT NULL column is still optional when it is auto-increment or a TIMESTAMP.
    d.Required = (f.Flags & NOT_NULL_FLAG) && !(f.Flags & AUTO_INCREMENT_FLAG) && f.Type != MYSQL_TYPE_TIMESTAMP;
    d.IsKey = f.Flags & (PRI_KEY_FLAG | UNIQUE_KEY_FLAG | MULTIPLE_KEY_FLAG | PART_KEY_FLAG);
    d.IsPrimaryKey = f.Flags & PRI_KEY_FLAG;
    d.IsAutoIncrement = f.Flags & AUTO_INCREMENT_FLAG;
    d.IsUnsigned = f.Flags & UNSIGNED_FLAG;
    d.IsBinary = f.Flags & BINARY_FLAG;
    // Only the fixed-length STRING type is marked Fixed; VARCHAR and VAR_STRING are not.
    d.Fixed = f.Type == MYSQL_TYPE_STRING;
    return d;
}

}  // namespace nota
