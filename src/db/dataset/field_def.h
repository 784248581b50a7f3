// The column list of an open dataset: one definition per result column, in
// result order. Field objects are created from it or bound to it at open.
#pragma once

#include <string>
#include <vector>

#include "db/wire/field_types.h"

namespace nota {

struct TFieldDef {
    std::string Name;  // the column name (alias) of the result
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;   // characters for strings, bytes for bytes, 0 otherwise
    int Scale = 0;  // decimals
    bool Required = false;
    int FieldNo = 0;  // 1-based position in the result

    // Where the column comes from, for the modification statements.
    std::string TableName;   // the table as the result names it (alias), empty for expressions
    std::string OrgTable;    // the underlying table
    std::string ActualName;  // the underlying column name; the alias when there is none
    std::string OrgName;     // the underlying column as the server reports it, "" for expressions
    bool IsKey = false;      // any key flag: primary, unique, multiple or part of a key
    bool IsPrimaryKey = false;
    bool IsAutoIncrement = false;
    bool IsUnsigned = false;
    bool IsFixed = false;  // fixed-length CHAR
};

class TFieldDefs {
public:
    TFieldDef& Add(std::string name, TFieldType type, int size = 0, bool required = false);
    void Clear() { defs_.clear(); }
    int Count() const { return static_cast<int>(defs_.size()); }
    bool Empty() const { return defs_.empty(); }
    TFieldDef& operator[](int index) { return defs_[index]; }
    const TFieldDef& operator[](int index) const { return defs_[index]; }
    // Case-insensitive lookup; -1 when there is no such column.
    int IndexOf(std::string_view name) const;
    const TFieldDef* Find(std::string_view name) const;

    std::vector<TFieldDef>::const_iterator begin() const { return defs_.begin(); }
    std::vector<TFieldDef>::const_iterator end() const { return defs_.end(); }

private:
    std::vector<TFieldDef> defs_;
};

}  // namespace nota
