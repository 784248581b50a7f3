// In-memory rows of a result: fixed-size records in a doubly linked list of
// items, kept in server order (or in whatever order the list is rearranged
// into). Each column of a record is a null flag and its value: numbers and
// dates inline, strings shorter than 32 characters inline and cut to the
// column's size, longer strings, memos and blobs in the store's string heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "db/wire/field_types.h"
#include "db/wire/string_heap.h"
#include "db/wire/variant.h"

namespace nota {

enum class TItemFilterState : uint8_t { fsNotChecked, fsAccepted, fsOmitted };
enum class TItemUpdateStatus : uint8_t { usUnmodified, usModified, usInserted, usDeleted };

// One row. Its record bytes follow the item in memory.
struct TRecordItem {
    TRecordItem* Prev = nullptr;
    TRecordItem* Next = nullptr;
    int Order = 0;  // 1-based position among the visible items
    TItemFilterState FilterState = TItemFilterState::fsNotChecked;
    TItemUpdateStatus UpdateStatus = TItemUpdateStatus::usUnmodified;

    uint8_t* Record() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Record() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

class TRecordStore {
public:
    // Strings of this size or more, and of size 0, live in the string heap.
    static constexpr uint32_t kInlineStringLimit = 32;

    TRecordStore() = default;
    virtual ~TRecordStore() = default;
    TRecordStore(const TRecordStore&) = delete;
    TRecordStore& operator=(const TRecordStore&) = delete;

    // Lays the records out for columns of these types and sizes. Clears the store.
    void SetLayout(const std::vector<std::pair<TFieldType, uint32_t>>& columns);
    size_t ColumnCount() const { return columns_.size(); }
    size_t RecordSize() const { return recordSize_; }
    TFieldType ColumnType(size_t col) const { return columns_[col].type; }
    // An integer column whose 64 bits are unsigned (BIGINT UNSIGNED, BIT):
    // its values from 2^63 up read as such, never as negative numbers.
    void SetUnsigned(size_t col) { columns_[col].isUnsigned = true; }
    bool IsUnsigned(size_t col) const { return columns_[col].isUnsigned; }

    // The items.
    size_t Count() const { return count_; }
    TRecordItem* First() const { return first_; }
    TRecordItem* Last() const { return last_; }
    // A new item with every column NULL, at the end or before `before`.
    TRecordItem* Append();
    TRecordItem* InsertBefore(TRecordItem* before);
    // Takes the item out of the list and frees it.
    void Remove(TRecordItem* item);
    // Moves an item of the list before `before` (nullptr: to the end). The
    // item keeps its address, so pointers held to it stay valid.
    void MoveBefore(TRecordItem* item, TRecordItem* before);
    // Frees every item and every heap string; the layout stays.
    void ClearItems();

    // Values of a record (an item's, or a separate buffer of RecordSize bytes).
    bool IsNull(const uint8_t* record, size_t col) const { return record[columns_[col].offset] != 0; }
    void SetNull(uint8_t* record, size_t col) { record[columns_[col].offset] = 1; }
    int64_t GetInteger(const uint8_t* record, size_t col) const {
        const Column& c = columns_[col];
        if (c.storage != Storage::Int || record[c.offset]) return GetIntegerSlow(record, col);
        int64_t v;
        std::memcpy(&v, record + c.offset + 1, 8);
        return v;
    }
    double GetFloat(const uint8_t* record, size_t col) const {
        const Column& c = columns_[col];
        if (c.storage != Storage::Float || record[c.offset]) return GetFloatSlow(record, col);
        double d;
        std::memcpy(&d, record + c.offset + 1, 8);
        return d;
    }
    bool GetBoolean(const uint8_t* record, size_t col) const { return GetInteger(record, col) != 0; }
    std::string_view GetString(const uint8_t* record, size_t col) const;
    void SetInteger(uint8_t* record, size_t col, int64_t value) {
        const Column& c = columns_[col];
        if (c.storage == Storage::Float) return SetFloat(record, col, static_cast<double>(value));
        record[c.offset] = 0;
        std::memcpy(record + c.offset + 1, &value, 8);
    }
    void SetFloat(uint8_t* record, size_t col, double value) {
        const Column& c = columns_[col];
        if (c.storage == Storage::Int) return SetInteger(record, col, static_cast<int64_t>(value));
        record[c.offset] = 0;
        std::memcpy(record + c.offset + 1, &value, 8);
    }
    // Inline strings are cut to the column's size.
    void SetString(uint8_t* record, size_t col, std::string_view value);
    // NULL, or the value typed by the column's data type.
    TVariant GetValue(const uint8_t* record, size_t col) const;
    void SetValue(uint8_t* record, size_t col, const TVariant& value);

    // A record buffer outside the list (for editing), every column NULL.
    std::unique_ptr<uint8_t[]> NewRecordBuffer() const;
    void InitRecord(uint8_t* record) const;
    void CopyRecord(uint8_t* to, const uint8_t* from) const;

private:
    enum class Storage : uint8_t { Int, Float, Inline, Heap };
    struct Column {
        TFieldType type;
        uint32_t size;
        uint32_t offset;  // of the null flag; the value follows it
        Storage storage;
        bool isUnsigned = false;
    };
    static constexpr size_t kItemsPerBlock = 256;

    TRecordItem* NewItem();
    int64_t GetIntegerSlow(const uint8_t* record, size_t col) const;
    double GetFloatSlow(const uint8_t* record, size_t col) const;
    void Link(TRecordItem* item, TRecordItem* before);
    void Unlink(TRecordItem* item);

    std::vector<Column> columns_;
    size_t recordSize_ = 0;
    size_t itemSize_ = sizeof(TRecordItem);
    std::vector<uint8_t> emptyRecord_;

    TRecordItem* first_ = nullptr;
    TRecordItem* last_ = nullptr;
    size_t count_ = 0;
    // Items are carved from blocks; removed ones are kept for reuse.
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    size_t blockUsed_ = kItemsPerBlock;
    std::vector<TRecordItem*> freeItems_;
    TStringHeap heap_;
};

}  // namespace nota
