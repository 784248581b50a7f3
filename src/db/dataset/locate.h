// Finding a record by key values (Locate): which records match, and how the
// search went, for callers that want to know whether the sort order let it
// bisect.
#pragma once

#include <string_view>
#include <vector>

#include "db/dataset/record_sort.h"
#include "db/wire/variant.h"

namespace nota {

class TField;

// Locate options: text compared without regard to case; a text key matches
// a value that begins with it.
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

// How the last Locate searched: by bisection over the sort order or by a
// scan from the first record, and how many records it compared.
struct TLocateInfo {
    bool Bisection = false;
    int RecordsCompared = 0;
};

// One key of a Locate: a field bound to a column and the value sought,
// already read as the field's type (text for text fields).
struct TLocateKey {
    TField* Field = nullptr;
    int Column = 0;
    TFieldType Type = TFieldType::ftUnknown;
    TVariant Value;     // NULL seeks NULL
    bool Valid = true;  // false: the value cannot be one of the field's, nothing matches
};

// Whether the stored value of `key`'s column in `record` matches the key.
bool LocateKeyMatches(const TRecordStore& store, const uint8_t* record, const TLocateKey& key, TLocateOptions options);

// The key value read as `type`: text fields take text, numbers and dates
// their value (text is read in the user's locale). Sets Valid false when the
// value cannot be one of the field's.
TLocateKey MakeLocateKey(TField* field, int column, TFieldType type, const TVariant& value);

// Where a record stands against the key in the sort order of `column`: <0
// before every matching record, 0 where matching records may stand, >0 after
// them. Over records in that sort order the result never decreases.
int LocateKeyOrder(const TRecordStore& store, const uint8_t* record, const TLocateKey& key, const TSortColumn& column,
                   TLocateOptions options);

}  // namespace nota
