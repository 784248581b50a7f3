// The dataset: a cursor over records with typed field objects, the states
// inactive, browse, edit and insert, and the events around every operation in
// a fixed order. Where the records live is up to the derived class
// (TMemoryDataSet keeps them in memory; the query datasets fill that memory
// from the server and write changes back).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/component.h"
#include "db/dataset/dataset_error.h"
#include "db/dataset/field.h"
#include "db/dataset/field_def.h"
#include "db/wire/record_store.h"
#include "db/wire/variant.h"

namespace nota {

class TDataSource;

// dsCalcFields and dsFilter are transient: the dataset is in them only while
// OnCalcFields or the filter runs on one record.
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };

// What a dataset tells the data sources linked to it.
enum TDataEvent {
    deFieldChange,      // a field of the current record was written
    deRecordChange,     // the current record's values changed as a whole
    deDataSetChange,    // the visible records changed (open, post, delete, resync)
    deDataSetScroll,    // the cursor moved
    deLayoutChange,     // the field list changed
    deUpdateRecord,     // linked controls: write your pending values into the fields
    deUpdateState,      // the state changed
    deCheckBrowseMode,  // linked controls and datasets: post or cancel what you hold
};

// What an OnPostError, OnEditError or OnDeleteError handler decides: raise
// the error, end the operation silently (EAbort), or try again.
enum TDataAction { daFail, daAbort, daRetry };

class TDataSet;
using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;
using TDataSetErrorEvent = std::function<void(TDataSet&, const Exception&, TDataAction&)>;

// A component: Name prefixes the dataset's error messages, and an owner
// frees the datasets it owns.
class TDataSet : public TComponentBase {
public:
    explicit TDataSet(TComponentBase* owner = nullptr);
    ~TDataSet() override;
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    TDataSetState State() const { return state_; }
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool value);
    void Open();
    void Close();

    // Navigation. Leaving a record in edit or insert state posts it when it
    // was modified and cancels it otherwise.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    int RecordCount();  // visible records; 0 on a closed dataset
    int RecNo();        // 1-based position of the current record, 0 when none
    // Moves to the record at that position (as a scroll: a pending edit is
    // settled first); out of range leaves the cursor where it is.
    void SetRecNo(int recNo);
    bool IsEmpty();
    // Reads another visible record without moving the cursor (a grid
    // painting its rows): while `read` runs, the fields show the record at
    // `recNo`, its calculated fields computed. The current record shows its
    // pending values in edit state. False when there is no such record.
    bool PeekRecord(int recNo, const std::function<void()>& read);

    // Editing.
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return modified_; }
    // Linked controls write their pending values into the fields.
    void UpdateRecord();
    // Posts a modified record, cancels an unmodified one, and lets linked
    // controls and datasets do the same.
    void CheckBrowseMode();
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    bool AutoCalcFields() const { return autoCalcFields_; }
    void SetAutoCalcFields(bool value) { autoCalcFields_ = value; }
    // Whether Edit, Insert and Delete are allowed at all.
    virtual bool CanModify() const { return !readOnly_; }

    // Fields. FieldDefs is the column list of the open dataset.
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }
    const std::vector<TField*>& Fields() const { return fields_; }
    TField* FindField(std::string_view name) const;
    TField& FieldByName(std::string_view name) const;  // "Field '%s' not found"
    // Persistent fields, declared on a closed dataset, in the order they bind.
    TField& DeclareField(std::unique_ptr<TField> field, TFieldKind kind = fkData);
    template <class F, class... Args>
    F& DeclareField(std::string name, Args&&... args) {
        auto field = std::make_unique<F>(std::forward<Args>(args)...);
        field->SetFieldName(std::move(name));
        return static_cast<F&>(DeclareField(std::move(field), fkData));
    }
    template <class F, class... Args>
    F& DeclareCalcField(std::string name, Args&&... args) {
        auto field = std::make_unique<F>(std::forward<Args>(args)...);
        field->SetFieldName(std::move(name));
        return static_cast<F&>(DeclareField(std::move(field), fkCalculated));
    }

    // Local filter: with Filtered on, OnFilterRecord (and the filter text of
    // the derived class) decides which records are visible.
    bool Filtered() const { return filtered_; }
    virtual void SetFiltered(bool value);

    // Data sources and what they are told.
    void DataEvent(TDataEvent event, TField* field = nullptr);
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }
    const std::vector<TDataSource*>& DataSources() const { return sources_; }

    // Events.
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnCalcFields, OnNewRecord;
    TFilterRecordEvent OnFilterRecord;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

protected:
    // The cursor and the records, supplied by the derived class.
    // OpenCursor fills FieldDefs and the records and leaves the cursor on
    // the first visible record; it calls BindFields() once the column list
    // is known and before any record is filtered.
    virtual void OpenCursor() = 0;
    virtual void CloseCursor() = 0;
    virtual bool CursorFirst() = 0;
    virtual bool CursorLast() = 0;
    virtual bool CursorNext() = 0;
    virtual bool CursorPrior() = 0;
    virtual bool CursorBof() const = 0;
    virtual bool CursorEof() const = 0;
    virtual int CursorRecordCount() = 0;
    virtual int CursorRecNo() = 0;
    // Makes the visible record at that position current; false when there is none.
    virtual bool CursorMoveTo(int recNo) = 0;
    // The stored record of the visible record at that position, or nullptr.
    virtual const uint8_t* CursorRecordAt(int recNo) = 0;
    // The layout and values of the records while the dataset is open.
    virtual TRecordStore* Records() = 0;
    // The stored record of the current item, nullptr when there is none.
    virtual const uint8_t* CursorRecord() = 0;
    // Writes the record being edited (`record` holds the new values; the
    // old ones are CursorRecord()) or inserted, and stores it. May change
    // `record` (an identity column filled in by the server). Raises and
    // leaves the records unchanged on failure.
    virtual void CursorPost(bool inserting, uint8_t* record) = 0;
    // Deletes the current record and moves the cursor to its neighbour.
    virtual void CursorDelete() = 0;
    // Where a record being inserted goes: before the current record, or at the end.
    virtual void CursorBeginInsert(bool append) = 0;
    // The filter changed: check every record again.
    virtual void CursorRefilter() = 0;

    // Creates or binds the field objects for FieldDefs (called by OpenCursor).
    void BindFields();
    // Frees the fields created at open and unbinds the declared ones.
    void UnbindFields();
    // Reloads the active buffer from the cursor, computes the calculated
    // fields and tells the data sources.
    void Resync();
    // The filter decision for one record: OnFilterRecord and FilterRecord().
    bool AcceptRecord(const uint8_t* record);
    // Shows `record` to field reads, its calculated fields worked out, while
    // `body` runs; the previous view comes back afterwards.
    void ViewRecord(const uint8_t* record, const std::function<void()>& body);
    // The filter text of a derived class; true when there is none.
    virtual bool FilterRecord() { return true; }

    // At least one visible record (the dataset is open).
    bool HasRecords();
    void CheckActive() const;
    void CheckInactive() const;
    void CheckCanModify() const;
    [[noreturn]] void Error(std::string_view message) const { DatabaseError(message, Name); }
    void SetState(TDataSetState state);
    void RunEvent(const TDataSetNotifyEvent& event) {
        if (event) event(*this);
    }
    void CalculateFields();
    // Runs `op`, asking `handler` what to do when it raises.
    template <class Op>
    void TryDoing(Op op, const TDataSetErrorEvent& handler);

    // Leaves the active state without events, for destructors.
    void CloseQuietly();
    // The filter's condition changed (a new filter text): every record is
    // checked again when the filter is on.
    void RefreshFilter();

private:
    friend class TField;
    friend class TDataSource;

    TVariant FieldData(const TField& field);
    TVariant OldFieldData(const TField& field);
    void SetFieldData(TField& field, const TVariant& value);
    void AttachSource(TDataSource* source);
    void DetachSource(TDataSource* source);
    void BeginInsertAppend(bool append);
    void LoadBuffer();
    void ClearBuffer();
    // The active record's buffer, made anew when the rows' layout changed.
    void EnsureBuffer(const TRecordStore& store);

    TDataSetState state_ = dsInactive;
    bool modified_ = false;
    bool readOnly_ = false;
    bool autoCalcFields_ = true;
    bool filtered_ = false;

    TFieldDefs fieldDefs_;
    std::vector<std::unique_ptr<TField>> declared_;
    std::vector<std::unique_ptr<TField>> created_;
    std::vector<TField*> fields_;
    int calcCount_ = 0;

    // The active record: the current record's values in browse state, the
    // pending values in edit and insert state; no record when the dataset
    // is empty.
    std::unique_ptr<uint8_t[]> buffer_;
    size_t bufferSize_ = 0;  // the record size buffer_ was made for
    bool hasRecord_ = false;
    std::vector<TVariant> calc_;
    // While the filter or the calculated fields run on another record.
    const uint8_t* tempRecord_ = nullptr;
    std::vector<TVariant>* tempCalc_ = nullptr;
    int peeking_ = 0;  // PeekRecord is running: reads go to the temporary record

    std::vector<TDataSource*> sources_;
    int disableCount_ = 0;
};

}  // namespace nota
