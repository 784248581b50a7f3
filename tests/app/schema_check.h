// Holds a database's tables to the field declarations of the datasets: each
// declared field must find its column, and the column's definition must be
// one that the protocol layer reads back as the declared field's data type.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/schema_fields.h"
#include "sql_cli.h"

namespace nota::test {

// One row of information_schema.COLUMNS.
struct ColumnInfo {
    std::string table;
    std::string name;
    std::string data_type;      // "int", "varchar", ...
    std::string column_type;    // "int(10) unsigned", "varchar(50)", ...
    long long max_length = -1;  // characters, for text columns
    std::string charset;        // empty for non-text columns
    std::string key;            // "PRI", "MUL", ...
    std::string extra;          // "auto_increment", ...
};

// Every column of every table of the client's database.
std::vector<ColumnInfo> ReadColumns(const SqlCli& cli);

// The data type the protocol layer gives a column of this definition
// ("integer", "smallint", "word", "largeint", "boolean", "float", "date",
// "time", "datetime", "string", "memo", "blob").
std::string ReportedType(const ColumnInfo& column);

// The data type a field of this kind expects to read.
std::string_view ExpectedType(schema::FieldKind kind);

// One line per mismatch, naming the dataset and field.
std::vector<std::string> CheckDeclarations(std::span<const schema::DatasetDecl* const> datasets,
                                           const std::vector<ColumnInfo>& columns);

// The columns ("table.column") that no declaration reads.
std::vector<std::string> UndeclaredColumns(std::span<const schema::DatasetDecl* const> datasets,
                                           const std::vector<ColumnInfo>& columns);

}  // namespace nota::test
