/*
 * Compares records of a TRecordStore for a local sort. ResolveSortColumns turns named index
 * entries into 0-based columns using the field defs. CompareSortColumn compares one column in
 * ascending order, choosing integer, float, byte or collated text comparison from the field type.
 * CompareSortRecords applies the columns in order and flips the sign for descending ones.
 */
#include "db/dataset/record_sort.h"

#include "core/exceptions.h"
#include "db/dataset/dataset_error.h"
#include "db/dataset/string_collation.h"

namespace nota {
namespace {

// std::string_view::compare may return any magnitude, so the result is reduced to -1, 0 or 1.
int CompareBytes(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return (c > 0) - (c < 0);
}

}  // namespace

// Dates and times are compared as floats. Any type not listed falls to the integer comparison.
TSortValueKind SortValueKind(TFieldType type) {
    switch (type) {
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime: return TSortValueKind::Float;
        case TFieldType::ftString:
        case TFieldType::ftMemo: return TSortValueKind::Text;
        case TFieldType::ftBytes:
        case TFieldType::ftVarBytes:
        case TFieldType::ftBlob: return TSortValueKind::Bytes;
        default: return TSortValueKind::Integer;
    }
}

std::vector<TSortColumn> ResolveSortColumns(const std::vector<TIndexFieldEntry>& entries, const TFieldDefs& defs) {
    std::vector<TSortColumn> out;
    out.reserve(entries.size());
    for (const TIndexFieldEntry& e : entries) {
        const TFieldDef* def = defs.Find(e.Name);
        if (!def) throw Exception(FormatMessage(kSortFieldNotFound, e.Name));
        TSortColumn c;
        // FieldNo is 1-based, while the record's value index is 0-based.
        c.Column = def->FieldNo - 1;
        c.Type = def->DataType;
        c.Descending = e.Descending;
        c.Mode = e.Mode;
        out.push_back(c);
    }
    return out;
}

int CompareSortColumn(const TRecordStore& store, const uint8_t* a, const uint8_t* b, const TSortColumn& column) {
    const size_t col = static_cast<size_t>(column.Column);
    const bool nullA = store.IsNull(a, col);
    const bool nullB = store.IsNull(b, col);
    // NULL sorts before any value and two NULLs are equal. A descending column, negated by the
    // caller, puts NULLs last.
    if (nullA || nullB) return nullA == nullB ? 0 : (nullA ? -1 : 1);
    switch (SortValueKind(column.Type)) {
        case TSortValueKind::Integer: {
            const int64_t x = store.GetInteger(a, col);
            const int64_t y = store.GetInteger(b, col);
            // An unsigned column's stored -1 means 2^64-1. Compared as signed, it would sort first
            // instead of last.
            if (store.IsUnsigned(col)) {
                const auto ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
                return (ux > uy) - (ux < uy);
            }
            return (x > y) - (x < y);
        }
        case TSortValueKind::Float: {
            const double x = store.GetFloat(a, col);
            const double y = store.GetFloat(b, col);
            return (x > y) - (x < y);
        }
        case TSortValueKind::Bytes: return CompareBytes(store.GetString(a, col), store.GetString(b, col));
        case TSortValueKind::Text:
            // Binary mode compares the raw bytes. The other modes go through the collation, with
            // the case-insensitive flag set from the mode.
            if (column.Mode == TSortCaseMode::Binary) {
                return CompareBytes(store.GetString(a, col), store.GetString(b, col));
            }
            return CollateText(store.GetString(a, col), store.GetString(b, col),
                               column.Mode == TSortCaseMode::CaseInsensitive);
    }
    // This is reached only when the value kind matches none of the cases above.
    return 0;
}

int CompareSortRecords(const TRecordStore& store, const uint8_t* a, const uint8_t* b,
                       const std::vector<TSortColumn>& columns) {
    // The first column that differs decides the result, and only that column's Descending flag
    // flips its sign.
    for (const TSortColumn& c : columns) {
        const int r = CompareSortColumn(store, a, b, c);
        if (r != 0) return c.Descending ? -r : r;
    }
    return 0;
}

}  // namespace nota
