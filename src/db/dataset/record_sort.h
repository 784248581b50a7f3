// Comparing stored records column by column for the local sort order:
// NULL before any value, numbers and dates by value, text by the collation
// (case-sensitive or not) or by its bytes, each column ascending or
// descending.
#pragma once

#include <cstdint>
#include <vector>

#include "db/dataset/field_def.h"
#include "db/dataset/index_fields.h"
#include "db/wire/record_store.h"

namespace nota {

struct TSortColumn {
    int Column = 0;  // index into the record's values
    TFieldType Type = TFieldType::ftUnknown;
    bool Descending = false;
    TSortCaseMode Mode = TSortCaseMode::CaseSensitive;
};

// The columns of `defs` the entries name (case-insensitive). An unknown
// name raises Exception "Field %s not found".
std::vector<TSortColumn> ResolveSortColumns(const std::vector<TIndexFieldEntry>& entries, const TFieldDefs& defs);

// One column of two records, ascending (the caller applies Descending).
int CompareSortColumn(const TRecordStore& store, const uint8_t* a, const uint8_t* b, const TSortColumn& column);

// Two records by every column in turn.
int CompareSortRecords(const TRecordStore& store, const uint8_t* a, const uint8_t* b,
                       const std::vector<TSortColumn>& columns);

// How a column of this type holds its value in the store.
enum class TSortValueKind { Integer, Float, Text, Bytes };
TSortValueKind SortValueKind(TFieldType type);

}  // namespace nota
