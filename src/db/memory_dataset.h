// A dataset whose records live in memory, in a record store walked by a
// TRecordCursor: navigation, the visible count, editing and deleting all work
// on that store. The query datasets fill it from the server and write changes
// back; used on its own it holds the rows the program gives it.
#pragma once

#include <memory>
#include <vector>

#include "db/dataset.h"
#include "db/record_store_cursor.h"

namespace nota {

class TMemoryDataSet : public TDataSet {
public:
    TMemoryDataSet();
    ~TMemoryDataSet() override;

    // The rows every Open loads when the dataset has no other source; the
    // column list is FieldDefs(). Values are converted to the column types.
    void SetRows(std::vector<std::vector<TVariant>> rows) { rows_ = std::move(rows); }

protected:
    // Fills FieldDefs and the store, calling BindFields() in between.
    // The base class lays the store out for FieldDefs and copies SetRows'
    // rows into it.
    virtual void LoadRecords();
    // Writes a change to wherever the records come from, before the store
    // takes it. The base class keeps changes in memory only.
    virtual void ApplyUpdate(const uint8_t* oldRecord, uint8_t* newRecord) {}
    virtual void ApplyInsert(uint8_t* newRecord) {}
    virtual void ApplyDelete(const uint8_t* oldRecord) {}

    // The store the records are kept in: the dataset's own unless a derived
    // class supplies another (its record set).
    void UseStore(TRecordStore* store);
    TRecordStore& Store() { return *store_; }
    TRecordCursor& Cursor() { return cursor_; }
    // The local sort order; an empty comparison restores the loaded order.
    // Kept across Close and Open.
    void SetRecordComparison(TRecordCursor::Comparison comparison);
    // The record the last successful Post stored.
    TRecordItem* PostedRecord() const { return posted_; }
    // Removes a record from memory only (not from its source).
    void DropRecord(TRecordItem* item);

    void OpenCursor() override;
    void CloseCursor() override;
    bool CursorFirst() override { return cursor_.First(); }
    bool CursorLast() override { return cursor_.Last(); }
    bool CursorNext() override { return cursor_.Next(); }
    bool CursorPrior() override { return cursor_.Prior(); }
    bool CursorBof() const override { return cursor_.Bof(); }
    bool CursorEof() const override { return cursor_.Eof(); }
    int CursorRecordCount() override { return cursor_.VisibleCount(); }
    int CursorRecNo() override { return cursor_.RecNo(); }
    bool CursorMoveTo(int recNo) override;
    const uint8_t* CursorRecordAt(int recNo) override;
    TRecordStore* Records() override { return store_; }
    const uint8_t* CursorRecord() override;
    void CursorPost(bool inserting, uint8_t* record) override;
    void CursorDelete() override;
    void CursorBeginInsert(bool append) override;
    void CursorRefilter() override { cursor_.Refilter(); }

private:
    TRecordStore ownStore_;
    TRecordStore* store_ = &ownStore_;
    TRecordCursor cursor_;
    TRecordItem* insertBefore_ = nullptr;
    TRecordItem* posted_ = nullptr;
    std::vector<std::vector<TVariant>> rows_;
};

}  // namespace nota
