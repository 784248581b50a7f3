/*
 * Holds result rows as fixed-size records inside list items carved from memory blocks. SetLayout
 * gives each column a slot: one null flag byte, then an 8-byte integer or double, an inline
 * length-prefixed string, or a pointer and length into a string heap. NewItem takes freed items
 * first, then fills blocks. Link and Unlink keep the doubly linked order. SetLayout must come
 * before any item, since it drops all items and fixes the item size every allocation uses.
 */
#include "db/wire/record_store.h"

#include <cstring>

namespace nota {

void TRecordStore::SetLayout(const std::vector<std::pair<TFieldType, uint32_t>>& columns) {
    // A new layout makes every existing record unreadable, so items, blocks and freed items all
    // go. blockUsed_ at kItemsPerBlock makes the next NewItem allocate a block sized for the new
    // layout.
    ClearItems();
    blocks_.clear();
    freeItems_.clear();
    blockUsed_ = kItemsPerBlock;
    columns_.clear();
    size_t offset = 0;
    for (const auto& [type, size] : columns) {
        Column c{type, size, static_cast<uint32_t>(offset), Storage::Int, false};
        size_t valueSize = 8;
        switch (type) {
            case TFieldType::ftFloat:
            case TFieldType::ftCurrency:
            case TFieldType::ftDate:
            case TFieldType::ftTime:
            case TFieldType::ftDateTime: c.storage = Storage::Float; break;
            case TFieldType::ftString:
            case TFieldType::ftBytes:
            case TFieldType::ftVarBytes:
                // A sized string under kInlineStringLimit is kept inline as a length byte plus
                // size bytes, so size 10 needs 11 bytes. Size 0 or larger goes to the heap as a
                // pointer and 32-bit length.
                if (size > 0 && size < kInlineStringLimit) {
                    c.storage = Storage::Inline;
                    valueSize = 1 + size;
                } else {
                    c.storage = Storage::Heap;
                    valueSize = sizeof(const char*) + sizeof(uint32_t);
                }
                break;
            case TFieldType::ftMemo:
            case TFieldType::ftBlob:
            case TFieldType::ftUnknown:
                c.storage = Storage::Heap;
                valueSize = sizeof(const char*) + sizeof(uint32_t);
                break;
            default: c.storage = Storage::Int;
        }
        columns_.push_back(c);
        // Each slot adds its null byte. An integer column then a 10-byte string give offsets 0 and
        // 9 and a record size of 21.
        offset += 1 + valueSize;
    }
    recordSize_ = offset;
    // Keep items 8-byte aligned so their link pointers are.
    itemSize_ = (sizeof(TRecordItem) + recordSize_ + 7) / 8 * 8;
    // Every null flag starts set, so a new item reads as all NULL until a setter clears a flag.
    emptyRecord_.assign(recordSize_, 0);
    for (const Column& c : columns_) emptyRecord_[c.offset] = 1;
}

TRecordItem* TRecordStore::NewItem() {
    uint8_t* memory;
    // Removed items are reused before a block is extended; the placement new below rebuilds the
    // header over the old memory.
    if (!freeItems_.empty()) {
        memory = reinterpret_cast<uint8_t*>(freeItems_.back());
        freeItems_.pop_back();
    } else {
        // With the block full, or no block yet, a new block is allocated. Blocks never move, so
        // item pointers stay valid as the vector grows.
        if (blockUsed_ == kItemsPerBlock) {
            blocks_.emplace_back(new uint8_t[itemSize_ * kItemsPerBlock]);
            blockUsed_ = 0;
        }
        memory = blocks_.back().get() + itemSize_ * blockUsed_++;
    }
    auto* item = new (memory) TRecordItem();
    if (recordSize_ > 0) std::memcpy(item->Record(), emptyRecord_.data(), recordSize_);
    return item;
}

void TRecordStore::Link(TRecordItem* item, TRecordItem* before) {
    item->Next = before;
    // Without `before`, the item goes after last_. Otherwise it goes between `before` and its
    // predecessor; with no predecessor it becomes first_.
    item->Prev = before ? before->Prev : last_;
    if (item->Prev)
        item->Prev->Next = item;
    else
        first_ = item;
    if (before)
        before->Prev = item;
    else
        last_ = item;
    ++count_;
}

TRecordItem* TRecordStore::Append() {
    TRecordItem* item = NewItem();
    Link(item, nullptr);
    return item;
}

TRecordItem* TRecordStore::InsertBefore(TRecordItem* before) {
    TRecordItem* item = NewItem();
    Link(item, before);
    return item;
}

void TRecordStore::Unlink(TRecordItem* item) {
    if (item->Prev)
        item->Prev->Next = item->Next;
    else
        first_ = item->Next;
    if (item->Next)
        item->Next->Prev = item->Prev;
    else
        last_ = item->Prev;
    --count_;
}

void TRecordStore::Remove(TRecordItem* item) {
    Unlink(item);
    // The memory stays in its block for NewItem to reuse, and its heap strings stay in heap_ until
    // ClearItems.
    freeItems_.push_back(item);
}

void TRecordStore::MoveBefore(TRecordItem* item, TRecordItem* before) {
    // Moving an item before itself or before its current successor would leave the order
    // unchanged, so nothing is unlinked.
    if (item == before || item->Next == before) return;
    Unlink(item);
    Link(item, before);
}

void TRecordStore::ClearItems() {
    first_ = last_ = nullptr;
    count_ = 0;
    // Freed items may lie in blocks about to be released, and the kept block is refilled from its
    // start, so the free list cannot survive.
    freeItems_.clear();
    // Keep the first block for the next rows; a store refilled block by
    // block then allocates nothing.
    if (blocks_.size() > 1) blocks_.resize(1);
    // 0 refills the kept block from its first item; with no block, kItemsPerBlock makes NewItem
    // allocate one.
    blockUsed_ = blocks_.empty() ? kItemsPerBlock : 0;
    heap_.Clear();
}

int64_t TRecordStore::GetIntegerSlow(const uint8_t* record, size_t col) const {
    const Column& c = columns_[col];
    if (record[c.offset]) return 0;
    if (c.storage == Storage::Float) {
        double d;
        std::memcpy(&d, record + c.offset + 1, 8);
        // A Float column is truncated toward zero, so 2.9 gives 2; string columns give 0.
        return static_cast<int64_t>(d);
    }
    if (c.storage != Storage::Int) return 0;
    int64_t v;
    std::memcpy(&v, record + c.offset + 1, 8);
    return v;
}

double TRecordStore::GetFloatSlow(const uint8_t* record, size_t col) const {
    const Column& c = columns_[col];
    if (record[c.offset]) return 0;
    if (c.storage == Storage::Int) {
        const int64_t v = GetInteger(record, col);
        // The bits of an unsigned column are read as uint64_t, so a stored -1 gives about 1.8e19.
        return c.isUnsigned ? static_cast<double>(static_cast<uint64_t>(v)) : static_cast<double>(v);
    }
    if (c.storage != Storage::Float) return 0;
    double d;
    std::memcpy(&d, record + c.offset + 1, 8);
    return d;
}

std::string_view TRecordStore::GetString(const uint8_t* record, size_t col) const {
    const Column& c = columns_[col];
    if (record[c.offset]) return {};
    const uint8_t* v = record + c.offset + 1;
    // Heap pointer and length are copied out with memcpy, because slot offsets need not be
    // aligned.
    if (c.storage == Storage::Inline) return {reinterpret_cast<const char*>(v + 1), v[0]};
    if (c.storage != Storage::Heap) return {};
    const char* p;
    uint32_t n;
    std::memcpy(&p, v, sizeof p);
    std::memcpy(&n, v + sizeof p, sizeof n);
    return {p, n};
}

void TRecordStore::SetString(uint8_t* record, size_t col, std::string_view value) {
    const Column& c = columns_[col];
    uint8_t* v = record + c.offset + 1;
    if (c.storage == Storage::Inline) {
        // A longer value is cut to the column size: 15 bytes into a 10-byte column keeps the first
        // 10.
        const size_t n = value.size() < c.size ? value.size() : c.size;
        v[0] = static_cast<uint8_t>(n);
        std::memcpy(v + 1, value.data(), n);
    } else if (c.storage == Storage::Heap) {
        const std::string_view stored = heap_.Store(value);
        const char* p = stored.data();
        const uint32_t n = static_cast<uint32_t>(stored.size());
        std::memcpy(v, &p, sizeof p);
        std::memcpy(v + sizeof p, &n, sizeof n);
    } else {
        return;
    }
    record[c.offset] = 0;
}

TVariant TRecordStore::GetValue(const uint8_t* record, size_t col) const {
    if (IsNull(record, col)) return TVariant::Null();
    switch (columns_[col].type) {
        case TFieldType::ftBoolean: return TVariant::FromBoolean(GetBoolean(record, col));
        case TFieldType::ftFloat: return TVariant::FromFloat(GetFloat(record, col));
        case TFieldType::ftCurrency: return TVariant::FromCurrency(GetFloat(record, col));
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime: return TVariant::FromDateTime(GetFloat(record, col));
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc:
        case TFieldType::ftLargeint:
            // Unsigned columns come back as unsigned variants, so values past 2^63 do not turn
            // negative.
            if (columns_[col].isUnsigned) return TVariant::FromUnsigned(static_cast<uint64_t>(GetInteger(record, col)));
            return TVariant::FromInteger(GetInteger(record, col));
        default: return TVariant::FromString(GetString(record, col));
    }
}

void TRecordStore::SetValue(uint8_t* record, size_t col, const TVariant& value) {
    if (value.IsNull()) return SetNull(record, col);
    switch (columns_[col].storage) {
        case Storage::Int:
            // An unsigned column takes a value past 2^63 as its bits; a
            // signed one refuses it (AsInteger raises) rather than wrap.
            if (columns_[col].isUnsigned && value.IsLargeUnsigned())
                return SetInteger(record, col, static_cast<int64_t>(value.IntegerBits()));
            return SetInteger(record, col, value.AsInteger());
        case Storage::Float: return SetFloat(record, col, value.AsFloat());
        default:
            if (value.Type() == TVarType::String) return SetString(record, col, value.StringRef());
            return SetString(record, col, value.AsString());
    }
}

std::unique_ptr<uint8_t[]> TRecordStore::NewRecordBuffer() const {
    // An empty layout still gets a one-byte buffer rather than a zero-length array.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[recordSize_ > 0 ? recordSize_ : 1]);
    InitRecord(buffer.get());
    return buffer;
}

void TRecordStore::InitRecord(uint8_t* record) const {
    if (recordSize_ > 0) std::memcpy(record, emptyRecord_.data(), recordSize_);
}

void TRecordStore::CopyRecord(uint8_t* to, const uint8_t* from) const {
    if (recordSize_ > 0) std::memcpy(to, from, recordSize_);
}

}  // namespace nota
