// Moving the cursor. Every move first settles a pending edit (posting a
// modified record, cancelling an unmodified one), then runs BeforeScroll,
// moves, reloads the active buffer and runs AfterScroll.
#include "db/dataset/dataset.h"

namespace nota {

void TDataSet::First() {
    CheckBrowseMode();
    RunEvent(BeforeScroll);
    CursorFirst();
    LoadBuffer();
    DataEvent(deDataSetChange);
    RunEvent(AfterScroll);
}

void TDataSet::Last() {
    CheckBrowseMode();
    RunEvent(BeforeScroll);
    CursorLast();
    LoadBuffer();
    DataEvent(deDataSetChange);
    RunEvent(AfterScroll);
}

void TDataSet::Next() {
    CheckBrowseMode();
    RunEvent(BeforeScroll);
    if (CursorEof()) return;
    // Past the last visible record the cursor stays where it is and only
    // the end flag is set.
    if (CursorNext()) {
        LoadBuffer();
        DataEvent(deDataSetScroll);
    }
    RunEvent(AfterScroll);
}

void TDataSet::Prior() {
    CheckBrowseMode();
    RunEvent(BeforeScroll);
    if (CursorBof()) return;
    if (CursorPrior()) {
        LoadBuffer();
        DataEvent(deDataSetScroll);
    }
    RunEvent(AfterScroll);
}

void TDataSet::SetRecNo(int recNo) {
    CheckBrowseMode();
    if (recNo == CursorRecNo()) return;
    RunEvent(BeforeScroll);
    if (CursorMoveTo(recNo)) {
        LoadBuffer();
        DataEvent(deDataSetScroll);
    }
    RunEvent(AfterScroll);
}

// A closed dataset is at both ends, so that "while not Eof" loops over a
// dataset that failed to open end at once.
bool TDataSet::Eof() const { return !Active() || CursorEof(); }
bool TDataSet::Bof() const { return !Active() || CursorBof(); }

int TDataSet::RecordCount() { return Active() ? CursorRecordCount() : 0; }

int TDataSet::RecNo() {
    if (!Active() || state_ == dsInsert) return 0;
    return CursorRecNo();
}

bool TDataSet::HasRecords() {
    // A current record answers without counting, which would read every
    // row still waiting on the server.
    return CursorRecord() != nullptr || CursorRecordCount() > 0;
}

bool TDataSet::IsEmpty() {
    if (!Active()) return true;
    return state_ != dsInsert && !HasRecords();
}

}  // namespace nota
