// Locate: the records are compared in memory, never on the server. When the
// first key is the first column of the sort order, compared the same way,
// the search bisects to where matching records stand; otherwise it scans
// the visible records from the first.
#include "db/dataset/locate.h"

#include "core/exceptions.h"
#include "core/text.h"
#include "db/dataset/field.h"
#include "db/dataset/field_name_list.h"
#include "db/dataset/value_in_field.h"
#include "db/dataset/memory_dataset.h"
#include "db/dataset/string_collation.h"

namespace nota {
namespace {

int Sign(double v) { return (v > 0) - (v < 0); }

int CompareBytes(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return (c > 0) - (c < 0);
}

// A stored number against a numeric key: -1, 0 or 1. An integer key on an
// integer column is compared exactly (a double holds 53 bits, so two BIGINT
// values far apart in meaning could read as one); the rest as doubles.
int CompareStoredNumber(const TRecordStore& store, const uint8_t* record, int column, TSortValueKind kind,
                        const TVariant& key) {
    if (kind == TSortValueKind::Integer && key.Type() == TVarType::Integer) {
        const int64_t bits = store.GetInteger(record, column);
        const __int128 stored = store.IsUnsigned(column) ? static_cast<__int128>(static_cast<uint64_t>(bits)) : bits;
        const __int128 sought = key.IsLargeUnsigned() ? static_cast<__int128>(key.IntegerBits())
                                                      : static_cast<__int128>(static_cast<int64_t>(key.IntegerBits()));
        return (stored > sought) - (stored < sought);
    }
    return Sign(store.GetFloat(record, column) - key.AsFloat());
}

bool IsTextKind(TSortValueKind kind) { return kind == TSortValueKind::Text || kind == TSortValueKind::Bytes; }

}  // namespace

TLocateKey MakeLocateKey(TField* field, int column, TFieldType type, const TVariant& value) {
    TLocateKey key;
    key.Field = field;
    key.Column = column;
    key.Type = type;
    if (value.IsNull()) {
        key.Value = TVariant::Null();
        return key;
    }
    if (IsTextKind(SortValueKind(type))) {
        key.Value = value.Type() == TVarType::String ? value : TVariant::FromString(VariantText(value));
        return key;
    }
    try {
        // Numbers, dates and Booleans by value; text read in the user's locale.
        const TVariant v = value.Type() == TVarType::String ? ConvertForType(value, type) : value;
        if (v.IsNull()) {
            key.Valid = false;
        } else {
            // An integer key on an integer column stays one, to be compared exactly.
            const bool exact = SortValueKind(type) == TSortValueKind::Integer && v.Type() == TVarType::Integer;
            key.Value = exact ? v : TVariant::FromFloat(v.AsFloat());
        }
    } catch (const EConvertError&) {
        key.Valid = false;
    }
    return key;
}

bool LocateKeyMatches(const TRecordStore& store, const uint8_t* record, const TLocateKey& key, TLocateOptions options) {
    if (!key.Valid) return false;
    const bool storedNull = store.IsNull(record, key.Column);
    if (key.Value.IsNull() || storedNull) return key.Value.IsNull() && storedNull;
    const TSortValueKind kind = SortValueKind(key.Type);
    if (!IsTextKind(kind)) return CompareStoredNumber(store, record, key.Column, kind, key.Value) == 0;
    std::string_view stored = store.GetString(record, key.Column);
    std::string_view sought = key.Value.StringRef();
    std::string upperStored, upperSought;
    if (options & loCaseInsensitive) {
        upperStored = AnsiUpperCase(stored);
        upperSought = AnsiUpperCase(sought);
        stored = upperStored;
        sought = upperSought;
    }
    if (options & loPartialKey) return stored.substr(0, sought.size()) == sought;
    return stored == sought;
}

int LocateKeyOrder(const TRecordStore& store, const uint8_t* record, const TLocateKey& key, const TSortColumn& column,
                   TLocateOptions options) {
    int r = 0;
    const bool storedNull = store.IsNull(record, key.Column);
    if (storedNull || key.Value.IsNull()) {
        // NULL sorts before every value.
        r = storedNull == key.Value.IsNull() ? 0 : (storedNull ? -1 : 1);
    } else {
        const TSortValueKind kind = SortValueKind(key.Type);
        if (!IsTextKind(kind)) {
            r = CompareStoredNumber(store, record, key.Column, kind, key.Value);
        } else {
            const std::string_view stored = store.GetString(record, key.Column);
            const std::string_view sought = key.Value.StringRef();
            const bool partial = (options & loPartialKey) != 0;
            if (kind == TSortValueKind::Bytes || column.Mode == TSortCaseMode::Binary) {
                r = CompareBytes(partial ? stored.substr(0, sought.size()) : stored, sought);
            } else if (partial) {
                // Texts that begin with the key, in either case, stand together
                // by their letters alone.
                r = ComparePrimaryPrefix(stored, sought);
            } else {
                r = CollateText(stored, sought, column.Mode == TSortCaseMode::CaseInsensitive);
            }
        }
    }
    return column.Descending ? -r : r;
}

bool TMemoryDataSet::Locate(std::string_view keyFields, const TVariant& keyValue, TLocateOptions options) {
    return Locate(keyFields, std::vector<TVariant>{keyValue}, options);
}

bool TMemoryDataSet::Locate(std::string_view keyFields, const std::vector<TVariant>& keyValues,
                            TLocateOptions options) {
    CheckActive();
    lastLocate_ = {};
    // The i-th value belongs to the i-th name; names that are no column of
    // the dataset are skipped with their values.
    std::vector<TLocateKey> keys;
    const std::vector<std::string> names = SplitFieldNames(keyFields, /*keepEmpty=*/true);
    for (size_t i = 0; i < names.size(); ++i) {
        TField* field = names[i].empty() ? nullptr : FindField(names[i]);
        if (!field || field->Calculated() || field->FieldNo() <= 0) continue;
        const int column = field->FieldNo() - 1;
        const TVariant value = i < keyValues.size() ? keyValues[i] : TVariant::Null();
        keys.push_back(MakeLocateKey(field, column, store_->ColumnType(column), value));
    }
    RunEvent(BeforeScroll);
    if (keys.empty()) return false;
    CheckBrowseMode();
    CursorRecordCount();  // every row read

    auto matchesAll = [&](const TRecordItem* item) {
        ++lastLocate_.RecordsCompared;
        for (const TLocateKey& key : keys) {
            if (!LocateKeyMatches(*store_, item->Record(), key, options)) return false;
        }
        return true;
    };

    // Bisection needs the first key to lead the sort, and every leading key
    // that is also a sort column to be compared the way the sort compares.
    const bool caseInsensitive = (options & loCaseInsensitive) != 0;
    bool bisect = !sortColumns_.empty() && cursor_.Sorted() && keys[0].Column == sortColumns_[0].Column;
    for (size_t i = 0; bisect && i < keys.size() && i < sortColumns_.size(); ++i) {
        if (keys[i].Column != sortColumns_[i].Column) break;
        if ((sortColumns_[i].Mode == TSortCaseMode::CaseInsensitive) != caseInsensitive) bisect = false;
    }

    TRecordItem* found = nullptr;
    if (bisect) {
        lastLocate_.Bisection = true;
        std::vector<TRecordItem*> visible;
        visible.reserve(static_cast<size_t>(cursor_.VisibleCount()));
        for (TRecordItem* it = store_->First(); it; it = it->Next) {
            if (cursor_.IsVisible(it)) visible.push_back(it);
        }
        auto order = [&](const TRecordItem* item) {
            return LocateKeyOrder(*store_, item->Record(), keys[0], sortColumns_[0], options);
        };
        size_t lo = 0, hi = visible.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            ++lastLocate_.RecordsCompared;
            if (order(visible[mid]) < 0) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        for (size_t i = lo; i < visible.size() && !found; ++i) {
            if (order(visible[i]) > 0) break;
            if (matchesAll(visible[i])) found = visible[i];
        }
    } else {
        for (TRecordItem* it = store_->First(); it && !found; it = it->Next) {
            if (cursor_.IsVisible(it) && matchesAll(it)) found = it;
        }
    }
    if (!found) return false;
    cursor_.SetCurrent(found);
    Resync();
    RunEvent(AfterScroll);
    return true;
}

}  // namespace nota
