/*
 * Implements the dataset core: opening and closing around a cursor supplied through OpenCursor,
 * CursorRecord and Records, binding field objects to column definitions, and reading and writing
 * values through one record buffer. Reads normally go to that buffer and its calculated values.
 * During calculation, filtering or a peek, they go instead to the record and calc vector held in
 * tempRecord_ and tempCalc_. TempState and small scope guards set and restore that view even when
 * a handler throws. Events go to the attached data sources unless controls are disabled.
 */
#include "db/dataset/dataset.h"

#include "core/text.h"
#include "db/dataset/data_source.h"
#include "db/dataset/field_classes.h"
#include "db/dataset/field_type_family.h"

namespace nota {

namespace {

// Puts the dataset into a transient state for the duration of a scope, so
// that field reads see another record, and restores the old state even when
// the handler raises.
class TempState {
public:
    // The destructor writes the saved value straight back, not through SetState, so no
    // state-change event fires either way.
    TempState(TDataSetState& state, TDataSetState temp) : state_(state), saved_(state) { state_ = temp; }
    ~TempState() { state_ = saved_; }
    TempState(const TempState&) = delete;
    TempState& operator=(const TempState&) = delete;

private:
    TDataSetState& state_;
    TDataSetState saved_;
};

}  // namespace

TDataSet::TDataSet(TComponentBase* owner) : TComponentBase(owner) {}

TDataSet::~TDataSet() {
    // Data sources outlive nothing: they only forget this dataset.
    const auto sources = sources_;
    // A copy is walked because SetDataSet(nullptr) calls DetachSource, which erases from sources_.
    for (TDataSource* source : sources) source->SetDataSet(nullptr);
}

// ---- open and close ----

void TDataSet::SetActive(bool value) {
    if (value) {
        Open();
    } else {
        Close();
    }
}

void TDataSet::Open() {
    if (Active()) return;
    RunEvent(BeforeOpen);
    try {
        OpenCursor();
        LoadBuffer();
    } catch (...) {
        CloseCursor();
        UnbindFields();
        ClearBuffer();
        throw;
    }
    SetState(dsBrowse);
    RunEvent(AfterOpen);
    if (!IsEmpty()) RunEvent(AfterScroll);
}

void TDataSet::Close() {
    if (!Active()) return;
    RunEvent(BeforeClose);
    // State goes inactive before the cursor and fields are torn down, so links hear of it while
    // those structures still exist.
    SetState(dsInactive);
    CloseCursor();
    UnbindFields();
    ClearBuffer();
    RunEvent(AfterClose);
}

void TDataSet::CloseQuietly() {
    if (!Active()) return;
    // Unlike Close, no events run and the state is written directly, so the data sources and links
    // are not told.
    state_ = dsInactive;
    CloseCursor();
    UnbindFields();
    ClearBuffer();
}

// ---- fields ----

TField& TDataSet::DeclareField(std::unique_ptr<TField> field, TFieldKind kind) {
    CheckInactive();
    // Names compare CP1252 case-insensitively, so "Nome" and "NOME" clash. declared_ owns the
    // field, and fields_ lists it for lookups.
    if (FindField(field->FieldName())) Error(FormatMessage(dbmsg::DuplicateFieldName, field->FieldName()));
    field->SetFieldKind(kind);
    field->dataSet_ = this;
    declared_.push_back(std::move(field));
    fields_.push_back(declared_.back().get());
    return *declared_.back();
}

TField* TDataSet::FindField(std::string_view name) const {
    for (TField* f : fields_) {
        if (AnsiSameText(f->FieldName(), name)) return f;
    }
    return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) const {
    TField* f = FindField(name);
    if (!f) Error(FormatMessage(dbmsg::FieldNotFound, name));
    return *f;
}

namespace {

bool CanBeCalculated(TFieldType type) {
    // A calculated value lives in a fixed-size slot of the record buffer;
    // unbounded values have no such size.
    return type != TFieldType::ftUnknown && !IsBlobType(type);
}

}  // namespace

void TDataSet::BindFields() {
    calcCount_ = 0;
    // With no declared fields, one field per definition is created on each bind. column_ is
    // FieldNo minus one, so FieldNo 1 reads column 0.
    if (declared_.empty()) {
        created_.clear();
        fields_.clear();
        for (const TFieldDef& def : fieldDefs_) {
            auto field = CreateFieldOfType(def.DataType, def.Size);
            field->SetFieldName(def.Name);
            field->SetRequired(def.Required);
            if (!def.TableName.empty()) field->SetOrigin(def.TableName + "." + def.ActualName);
            field->dataSet_ = this;
            field->fieldNo_ = def.FieldNo;
            field->column_ = def.FieldNo - 1;
            fields_.push_back(field.get());
            created_.push_back(std::move(field));
        }
        return;
    }
    for (auto& owned : declared_) {
        TField& f = *owned;
        // Calculated fields take consecutive slots in calc_, in declaration order, and need no
        // definition.
        if (f.Calculated()) {
            if (!CanBeCalculated(f.DataType())) Error(FormatMessage(dbmsg::InvalidCalcType, f.DisplayName()));
            f.calcSlot_ = calcCount_++;
            continue;
        }
        const TFieldDef* def = fieldDefs_.Find(f.FieldName());
        if (!def) Error(FormatMessage(dbmsg::FieldNotFound, f.DisplayName()));
        // Types need only share a family; sizes are compared only where SizeMustMatch requires it.
        if (FamilyOf(f.DataType()) != FamilyOf(def->DataType)) {
            Error(FormatMessage(dbmsg::FieldTypeMismatch, f.DisplayName(), FieldTypeName(f.DataType()),
                                FieldTypeName(def->DataType)));
        }
        if (SizeMustMatch(f.DataType()) && f.Size() != def->Size) {
            Error(FormatMessage(dbmsg::FieldSizeMismatch, f.DisplayName(), std::to_string(f.Size()),
                                std::to_string(def->Size)));
        }
        f.fieldNo_ = def->FieldNo;
        f.column_ = def->FieldNo - 1;
        // An origin the user has set is kept; otherwise it becomes table.column from the
        // definition.
        if (f.Origin().empty() && !def->TableName.empty()) f.SetOrigin(def->TableName + "." + def->ActualName);
    }
}

void TDataSet::UnbindFields() {
    // Created fields are destroyed, and declared ones stay listed but unbound. Column -1 and slot
    // -1 make FieldData return Null for them.
    created_.clear();
    fields_.clear();
    for (auto& f : declared_) {
        f->fieldNo_ = 0;
        f->column_ = -1;
        f->calcSlot_ = -1;
        fields_.push_back(f.get());
    }
    calcCount_ = 0;
}

TVariant TDataSet::FieldData(const TField& field) {
    const uint8_t* record = hasRecord_ ? buffer_.get() : nullptr;
    const std::vector<TVariant>* calc = &calc_;
    // Calculation, filtering and peeks read the view set by CalculateFields or ViewRecord, and
    // this is checked before the inactive case. A slot or column out of range reads as Null.
    if (state_ == dsCalcFields || state_ == dsFilter || peeking_ > 0) {
        record = tempRecord_;
        calc = tempCalc_;
    } else if (state_ == dsInactive) {
        return TVariant::Null();
    }
    if (field.Calculated()) {
        if (!calc || field.calcSlot_ < 0 || field.calcSlot_ >= static_cast<int>(calc->size())) {
            return TVariant::Null();
        }
        return (*calc)[field.calcSlot_];
    }
    TRecordStore* store = Records();
    if (!record || !store || field.column_ < 0 || field.column_ >= static_cast<int>(store->ColumnCount())) {
        return TVariant::Null();
    }
    return store->GetValue(record, field.column_);
}

TVariant TDataSet::OldFieldData(const TField& field) {
    if (field.Calculated()) return field.Value();
    // Old values come from the cursor's record, not the edit buffer; a row being inserted has
    // none.
    if (state_ == dsInsert || state_ == dsInactive) return TVariant::Null();
    const uint8_t* record = CursorRecord();
    TRecordStore* store = Records();
    if (!record || !store || field.column_ < 0 || field.column_ >= static_cast<int>(store->ColumnCount())) {
        return TVariant::Null();
    }
    return store->GetValue(record, field.column_);
}

void TDataSet::SetFieldData(TField& field, const TVariant& value) {
    // Inside OnCalcFields, calculated fields are written to the temporary calc vector, with no
    // editing check and no change event.
    if (field.Calculated() && state_ == dsCalcFields) {
        if (tempCalc_ && field.calcSlot_ >= 0 && field.calcSlot_ < static_cast<int>(tempCalc_->size())) {
            (*tempCalc_)[field.calcSlot_] = field.Coerce(value);
        }
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert) Error(dbmsg::NotEditing);
    if (field.ReadOnly()) throw EDatabaseError(FormatMessage(dbmsg::FieldReadOnly, field.DisplayName()));
    TVariant stored = field.Coerce(value);
    if (field.Calculated()) {
        if (field.calcSlot_ >= 0 && field.calcSlot_ < static_cast<int>(calc_.size())) {
            calc_[field.calcSlot_] = std::move(stored);
        }
    } else {
        TRecordStore* store = Records();
        if (!store || field.column_ < 0 || field.column_ >= static_cast<int>(store->ColumnCount())) {
            Error(FormatMessage(dbmsg::FieldNotFound, field.DisplayName()));
        }
        store->SetValue(buffer_.get(), field.column_, stored);
    }
    // deFieldChange marks the record modified and may recalculate; see DataEvent.
    DataEvent(deFieldChange, &field);
}

// ---- buffers, calculated fields, filter ----

void TDataSet::ClearBuffer() {
    buffer_.reset();
    bufferSize_ = 0;
    hasRecord_ = false;
    calc_.clear();
}

void TDataSet::EnsureBuffer(const TRecordStore& store) {
    // A refresh may bring rows laid out wider than those of the open (the
    // length of an expression column follows its parameter values).
    if (buffer_ && bufferSize_ == store.RecordSize()) return;
    buffer_ = store.NewRecordBuffer();
    bufferSize_ = store.RecordSize();
}

void TDataSet::LoadBuffer() {
    TRecordStore* store = Records();
    if (!store) {
        ClearBuffer();
        return;
    }
    EnsureBuffer(*store);
    const uint8_t* record = CursorRecord();
    if (record) {
        store->CopyRecord(buffer_.get(), record);
    } else {
        store->InitRecord(buffer_.get());
    }
    // Without a current record the buffer is initialised empty, and the calculated values stay
    // Null.
    hasRecord_ = record != nullptr;
    calc_.assign(calcCount_, TVariant::Null());
    if (hasRecord_) CalculateFields();
}

void TDataSet::Resync() {
    LoadBuffer();
    DataEvent(deDataSetChange);
}

void TDataSet::CalculateFields() {
    if (calcCount_ == 0) return;
    calc_.assign(calcCount_, TVariant::Null());
    if (!OnCalcFields) return;
    tempRecord_ = buffer_.get();
    tempCalc_ = &calc_;
    // While OnCalcFields runs, reads see the edit buffer and SetFieldData writes calc_ through
    // tempCalc_.
    TempState temp(state_, dsCalcFields);
    OnCalcFields(*this);
}

bool TDataSet::PeekRecord(int recNo, const std::function<void()>& read) {
    if (!Active() || state_ == dsCalcFields || state_ == dsFilter) return false;
    // The current record is already in the buffer (unless a row is being inserted), so read runs
    // against it directly.
    if (recNo == CursorRecNo() && state_ != dsInsert && hasRecord_) {
        read();
        return true;
    }
    const uint8_t* record = CursorRecordAt(recNo);
    if (!record) return false;
    // peeking_ counts, so nested peeks work, and the guard decrements it even if read throws.
    ++peeking_;
    struct Done {
        int& peeking;
        ~Done() { --peeking; }
    } done{peeking_};
    ViewRecord(record, read);
    return true;
}

void TDataSet::ViewRecord(const uint8_t* record, const std::function<void()>& body) {
    // Each viewed record gets its own fresh calc vector, filled by OnCalcFields before body runs.
    std::vector<TVariant> calc(calcCount_, TVariant::Null());
    // This may run inside OnCalcFields of another record (a navigation
    // there): the outer record's view comes back afterwards.
    struct Restore {
        TDataSet& ds;
        const uint8_t* record;
        std::vector<TVariant>* calc;
        ~Restore() {
            ds.tempRecord_ = record;
            ds.tempCalc_ = calc;
        }
    } restore{*this, tempRecord_, tempCalc_};
    tempRecord_ = record;
    tempCalc_ = &calc;
    if (calcCount_ > 0 && OnCalcFields) {
        TempState temp(state_, dsCalcFields);
        OnCalcFields(*this);
    }
    body();
}

bool TDataSet::AcceptRecord(const uint8_t* record) {
    if (!filtered_) return true;
    bool accept = true;
    ViewRecord(record, [&] {
        TempState temp(state_, dsFilter);
        if (OnFilterRecord) OnFilterRecord(*this, accept);
        // OnFilterRecord runs first; FilterRecord is consulted only when the handler has accepted.
        if (accept) accept = FilterRecord();
    });
    return accept;
}

void TDataSet::SetFiltered(bool value) {
    if (filtered_ == value) return;
    if (Active()) CheckBrowseMode();
    filtered_ = value;
    if (Active()) {
        CursorRefilter();
        Resync();
    }
}

void TDataSet::RefreshFilter() {
    if (!Active() || !filtered_) return;
    CheckBrowseMode();
    CursorRefilter();
    Resync();
}

// ---- state and data sources ----

void TDataSet::CheckActive() const {
    if (!Active()) Error(dbmsg::DataSetClosed);
}

void TDataSet::CheckInactive() const {
    if (Active()) Error(dbmsg::DataSetOpen);
}

void TDataSet::CheckCanModify() const {
    if (!CanModify()) Error(dbmsg::DataSetReadOnly);
}

void TDataSet::SetState(TDataSetState state) {
    if (state_ == state) return;
    state_ = state;
    // Every state change clears modified_, so entering dsEdit starts unmodified.
    modified_ = false;
    DataEvent(deUpdateState);
}

void TDataSet::DataEvent(TDataEvent event, TField* field) {
    if (event == deFieldChange && field) {
        // Changing a calculated field does not mark the record modified. With autoCalcFields_ on,
        // any field change while editing recomputes calc_.
        if (!field->Calculated()) modified_ = true;
        if (autoCalcFields_ && (state_ == dsEdit || state_ == dsInsert)) CalculateFields();
    }
    // While controls are disabled, data events are dropped, but state changes and the update and
    // check-browse requests still go out. EnableControls sends one deDataSetChange when the count
    // returns to zero.
    if (disableCount_ > 0 && event != deUpdateState && event != deUpdateRecord && event != deCheckBrowseMode) {
        return;
    }
    // A handler may link or unlink sources while we walk the list.
    const auto sources = sources_;
    for (TDataSource* source : sources) source->DataEvent(event, field);
}

void TDataSet::DisableControls() { ++disableCount_; }

void TDataSet::EnableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ == 0) DataEvent(deDataSetChange);
}

void TDataSet::AttachSource(TDataSource* source) {
    // Attaching twice keeps one entry, so each source gets each event once.
    for (TDataSource* s : sources_) {
        if (s == source) return;
    }
    sources_.push_back(source);
}

void TDataSet::DetachSource(TDataSource* source) {
    for (auto it = sources_.begin(); it != sources_.end(); ++it) {
        if (*it == source) {
            sources_.erase(it);
            return;
        }
    }
}

}  // namespace nota
