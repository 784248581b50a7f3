// A dataset whose records live in memory, in a record store walked by a
// TRecordCursor: navigation, the visible count, editing and deleting all work
// on that store. The query datasets fill it from the server and write changes
// back; used on its own it holds the rows the program gives it.
#pragma once

#include <memory>
#include <vector>

#include "db/dataset/dataset.h"
#include "db/dataset/filter_options.h"
#include "db/dataset/locate.h"
#include "db/dataset/record_sort.h"
#include "db/dataset/record_store_cursor.h"

namespace nota {

class TFilterExpression;

class TMemoryDataSet : public TDataSet {
public:
    explicit TMemoryDataSet(TComponentBase* owner = nullptr);
    ~TMemoryDataSet() override;

    // The rows every Open loads when the dataset has no other source; the
    // column list is FieldDefs(). Values are converted to the column types.
    void SetRows(std::vector<std::vector<TVariant>> rows) { rows_ = std::move(rows); }

    // Local filter: the text (checked when set), the options, and Filtered
    // on or off. Every change checks all records again.
    const std::string& Filter() const { return filterText_; }
    void SetFilter(std::string text);
    TFilterOptions FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(TFilterOptions options);
    void SetFiltered(bool value) override;

    // Local sort order: "Nome DESC CIS; Codigo" (see index_fields.h). Blank
    // restores the order the rows were read in.
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(std::string text);

    // Moves to the first visible record whose key fields (names separated
    // by ";") hold the key values, and returns true; returns false and
    // leaves the cursor where it was when none does.
    bool Locate(std::string_view keyFields, const TVariant& keyValue, TLocateOptions options = 0);
    bool Locate(std::string_view keyFields, const std::vector<TVariant>& keyValues, TLocateOptions options = 0);
    const TLocateInfo& LastLocateInfo() const { return lastLocate_; }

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
    bool FilterRecord() override;

private:
    TRecordStore ownStore_;
    TRecordStore* store_ = &ownStore_;
    TRecordCursor cursor_;
    TRecordItem* insertBefore_ = nullptr;
    TRecordItem* posted_ = nullptr;
    std::vector<std::vector<TVariant>> rows_;

    // Filter, sort and Locate (memory_dataset_filter.cpp, memory_dataset_sort.cpp, locate.cpp).
    void PrepareFilterAndSort();
    std::unique_ptr<TFilterExpression> CompileFilter(const std::string& text, bool bind);
    std::string filterText_;
    TFilterOptions filterOptions_ = 0;
    std::unique_ptr<TFilterExpression> filter_;  // bound to the fields while open
    std::string indexFieldNames_;
    std::vector<TSortColumn> sortColumns_;  // resolved while open
    TLocateInfo lastLocate_;
};

}  // namespace nota
