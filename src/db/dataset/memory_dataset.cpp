/*
 * The cursor side of the in-memory dataset. Open lays the store out from FieldDefs, loads the
 * rows, and prepares the filter and sort before the cursor goes to the first record. Close empties
 * the store and clears the two item pointers, insertBefore_ and posted_. Navigation is handed to
 * the TRecordCursor. Each post or delete first calls the matching Apply hook, so a derived class
 * can write the change to its source before the store takes it. If the hook throws, the store is
 * left untouched.
 */
#include "db/dataset/memory_dataset.h"

#include "db/dataset/filter_expression.h"

#include "db/dataset/value_in_field.h"

namespace nota {

TMemoryDataSet::TMemoryDataSet(TComponentBase* owner) : TDataSet(owner) {
    cursor_.Attach(store_);
    // Whether each record is visible is decided by AcceptRecord, called on its record bytes.
    cursor_.SetFilter([this](const TRecordItem& item) { return AcceptRecord(item.Record()); });
}

TMemoryDataSet::~TMemoryDataSet() { CloseQuietly(); }

void TMemoryDataSet::UseStore(TRecordStore* store) {
    // Passing null goes back to the dataset's own store. The cursor is attached again so that it
    // walks whichever store is now in use.
    store_ = store ? store : &ownStore_;
    cursor_.Attach(store_);
}

void TMemoryDataSet::LoadRecords() {
    const TFieldDefs& defs = FieldDefs();
    std::vector<std::pair<TFieldType, uint32_t>> layout;
    for (const TFieldDef& def : defs) layout.emplace_back(def.DataType, static_cast<uint32_t>(def.Size));
    // The layout has to be set before BindFields and before any row is appended.
    store_->SetLayout(layout);
    BindFields();
    for (const auto& row : rows_) {
        uint8_t* record = store_->Append()->Record();
        // A row longer than FieldDefs has its extra values ignored. A shorter row leaves its
        // remaining columns unset: with three defs and a two-value row, only columns 0 and 1 are
        // written.
        for (int i = 0; i < defs.Count() && i < static_cast<int>(row.size()); ++i) {
            store_->SetValue(record, i, ConvertForType(row[i], defs[i].DataType));
        }
    }
}

void TMemoryDataSet::OpenCursor() {
    LoadRecords();
    // The sort columns and the filter's names are resolved against the fields just bound, so this
    // must follow LoadRecords.
    PrepareFilterAndSort();
    cursor_.Reset();
    cursor_.First();
}

void TMemoryDataSet::CloseCursor() {
    // The fields the filter and the sort point at go with the open.
    filter_.reset();
    sortColumns_.clear();
    store_->ClearItems();
    cursor_.Reset();
    insertBefore_ = nullptr;
    posted_ = nullptr;
}

void TMemoryDataSet::SetRecordComparison(TRecordCursor::Comparison comparison) {
    // A pending edit is settled before the order changes. Resync then shows the current record in
    // its new place.
    if (Active()) CheckBrowseMode();
    cursor_.SetComparison(std::move(comparison));
    cursor_.Sort();
    if (Active()) Resync();
}

bool TMemoryDataSet::CursorMoveTo(int recNo) {
    TRecordItem* item = cursor_.VisibleAt(recNo);
    if (!item) return false;
    cursor_.SetCurrent(item);
    return true;
}

const uint8_t* TMemoryDataSet::CursorRecordAt(int recNo) {
    TRecordItem* item = cursor_.VisibleAt(recNo);
    return item ? item->Record() : nullptr;
}

const uint8_t* TMemoryDataSet::CursorRecord() {
    TRecordItem* item = cursor_.Current();
    return item ? item->Record() : nullptr;
}

// This is null when appending. It is kept only until the next post creates the new item.
void TMemoryDataSet::CursorBeginInsert(bool append) { insertBefore_ = append ? nullptr : cursor_.Current(); }

void TMemoryDataSet::CursorPost(bool inserting, uint8_t* record) {
    posted_ = nullptr;
    if (inserting) {
        ApplyInsert(record);
        TRecordItem* item = cursor_.NewItem(insertBefore_);
        insertBefore_ = nullptr;
        store_->CopyRecord(item->Record(), record);
        posted_ = cursor_.RecordChanged(item, true);
        return;
    }
    TRecordItem* item = cursor_.Current();
    if (!item) return;
    ApplyUpdate(item->Record(), record);
    store_->CopyRecord(item->Record(), record);
    // Only an unmodified item is marked modified; any other status stays as it was.
    if (item->UpdateStatus == TItemUpdateStatus::usUnmodified) item->UpdateStatus = TItemUpdateStatus::usModified;
    posted_ = cursor_.RecordChanged(item, false);
}

void TMemoryDataSet::CursorDelete() {
    TRecordItem* item = cursor_.Current();
    if (!item) return;
    ApplyDelete(item->Record());
    // This keeps PostedRecord from returning an item that has been removed.
    if (posted_ == item) posted_ = nullptr;
    cursor_.Remove(item);
}

void TMemoryDataSet::DropRecord(TRecordItem* item) {
    if (!item) return;
    if (posted_ == item) posted_ = nullptr;
    cursor_.Remove(item);
}

}  // namespace nota
