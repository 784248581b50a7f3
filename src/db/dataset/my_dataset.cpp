/*
 * Glue for the MySQL dataset. Changing the updating table or the key fields, or reloading the
 * records, resets the service so that keys are worked out again against the current fields. Every
 * insert, update or delete the memory dataset posts is handed to the updater before the store
 * takes it. CanModify allows editing when there is any non-empty hand-written statement or any
 * writable field.
 */
#include "db/dataset/my_dataset.h"

#include "db/dataset/updater.h"
#include "db/wire/recordset.h"

namespace nota {

TCustomMyDataSet::TCustomMyDataSet(TComponentBase* owner)
    : TCustomDbDataSet(owner),
      service_(*this),
      updater_(std::make_unique<TCustomMyDataSetUpdater>(*this)) {}

TCustomMyDataSet::~TCustomMyDataSet() { CloseQuietly(); }

TCustomMyDataSetService& TCustomMyDataSet::Service() { return service_; }

void TCustomMyDataSet::SetUpdatingTable(std::string table) {
    updatingTable_ = std::move(table);
    service_.Reset();
}

void TCustomMyDataSet::SetKeyFields(std::string fields) {
    keyFields_ = std::move(fields);
    service_.Reset();
}

bool TCustomMyDataSet::CanModify() const {
    // A read-only or unidirectional dataset is never modifiable, whatever its statements or
    // fields.
    if (ReadOnly() || UniDirectional) return false;
    for (TStatementType t : {stInsert, stUpdate, stDelete}) {
        const TSQLStrings* sql = HandWritten(t);
        if (sql && !sql->Empty()) return true;
    }
    for (const TField* f : Fields()) {
        if (!f->ReadOnly()) return true;
    }
    return false;
}

void TCustomMyDataSet::ForgetUpdateInfo() { service_.Reset(); }

void TCustomMyDataSet::ConfigureRecordSet(TMySQLRecordset& recordSet) {
    // Only these four options shape how the record set reads values.
    recordSet.Options.NullForZeroDate = Options.NullForZeroDate;
    recordSet.Options.EnableBoolean = Options.EnableBoolean;
    recordSet.Options.BinaryAsString = Options.BinaryAsString;
    recordSet.Options.LongStrings = Options.LongStrings;
}

void TCustomMyDataSet::LoadRecords() {
    // The fields of the previous open are gone: keys are found again.
    service_.Reset();
    TCustomDbDataSet::LoadRecords();
}

void TCustomMyDataSet::ApplyUpdate(const uint8_t* oldRecord, uint8_t* newRecord) {
    updater_->Update(oldRecord, newRecord);
}

void TCustomMyDataSet::ApplyInsert(uint8_t* newRecord) { updater_->Insert(newRecord); }

void TCustomMyDataSet::ApplyDelete(const uint8_t* oldRecord) { updater_->Delete(oldRecord); }

}  // namespace nota
