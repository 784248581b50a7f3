// Edit, Insert, Append, Post, Cancel and Delete with their events in a fixed
// order. A failed write leaves the records and the state as they were before
// the operation.
#include "db/dataset/dataset.h"

namespace nota {

template <class Op>
void TDataSet::TryDoing(Op op, const TDataSetErrorEvent& handler) {
    for (;;) {
        try {
            op();
            return;
        } catch (const Exception& e) {
            if (!handler) throw;
            TDataAction action = daFail;
            handler(*this, e, action);
            if (action == daAbort) throw EAbort();
            if (action != daRetry) throw;
        }
    }
}

void TDataSet::UpdateRecord() {
    if (state_ == dsEdit || state_ == dsInsert) DataEvent(deUpdateRecord);
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode);
    if (state_ == dsEdit || state_ == dsInsert) {
        UpdateRecord();
        if (modified_) {
            Post();
        } else {
            Cancel();
        }
    }
}

void TDataSet::Edit() {
    if (state_ == dsEdit || state_ == dsInsert) return;
    // Editing an empty dataset starts a new record instead.
    if (!Active() || !HasRecords()) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    RunEvent(BeforeEdit);
    TryDoing([] {}, OnEditError);
    CalculateFields();
    SetState(dsEdit);
    DataEvent(deRecordChange);
    RunEvent(AfterEdit);
}

void TDataSet::Insert() { BeginInsertAppend(false); }

void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::BeginInsertAppend(bool append) {
    CheckBrowseMode();
    CheckCanModify();
    RunEvent(BeforeInsert);
    RunEvent(BeforeScroll);
    CursorBeginInsert(append);
    TRecordStore* store = Records();
    EnsureBuffer(*store);
    store->InitRecord(buffer_.get());
    hasRecord_ = true;
    calc_.assign(calcCount_, TVariant::Null());
    SetState(dsInsert);
    try {
        RunEvent(OnNewRecord);
    } catch (...) {
        SetState(dsBrowse);
        Resync();
        throw;
    }
    modified_ = false;
    DataEvent(deDataSetChange);
    RunEvent(AfterInsert);
    RunEvent(AfterScroll);
}

void TDataSet::Post() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    UpdateRecord();
    DataEvent(deCheckBrowseMode);
    RunEvent(BeforePost);
    const bool inserting = state_ == dsInsert;
    TryDoing(
        [&] {
            // A copy: when the write fails the pending values stay as they were.
            TRecordStore* store = Records();
            auto record = store->NewRecordBuffer();
            store->CopyRecord(record.get(), buffer_.get());
            CursorPost(inserting, record.get());
        },
        OnPostError);
    SetState(dsBrowse);
    Resync();
    RunEvent(AfterPost);
}

void TDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    DataEvent(deCheckBrowseMode);
    RunEvent(BeforeCancel);
    const bool wasInsert = state_ == dsInsert;
    if (wasInsert) RunEvent(BeforeScroll);
    SetState(dsBrowse);
    Resync();
    RunEvent(AfterCancel);
    if (wasInsert) RunEvent(AfterScroll);
}

void TDataSet::Delete() {
    CheckActive();
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (!HasRecords()) Error(dbmsg::DataSetEmpty);
    DataEvent(deCheckBrowseMode);
    RunEvent(BeforeDelete);
    // The handler may have moved the cursor: the record deleted is the one
    // current now. It may also have emptied the dataset.
    RunEvent(BeforeScroll);
    if (!CursorRecord()) Error(dbmsg::DataSetEmpty);
    TryDoing(
        [&] {
            CheckCanModify();
            CursorDelete();
        },
        OnDeleteError);
    SetState(dsBrowse);
    Resync();
    RunEvent(AfterDelete);
    RunEvent(AfterScroll);
}

}  // namespace nota
