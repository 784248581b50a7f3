#include "db/dataset/master_detail.h"

#include "core/text.h"
#include "db/dataset/dataset_db.h"
#include "db/dataset/field.h"
#include "db/dataset/field_name_list.h"
#include "db/dataset/value_in_field.h"
#include "db/dataset/identifier.h"

namespace nota {

std::string MasterDetailCondition(std::string_view masterFields, std::string_view detailFields) {
    const auto masters = SplitFieldNames(masterFields);
    const auto details = SplitFieldNames(detailFields);
    std::string out;
    for (size_t i = 0; i < masters.size() && i < details.size(); ++i) {
        if (!out.empty()) out += " and ";
        // A quoted master name still makes a parameter: ":`a b`" is "a b".
        out += QuoteIdentifier(details[i]) + " = :" + QuoteIdentifier(masters[i]);
    }
    return out;
}

bool CopyMasterFieldValues(TDataSet& master, TParams& params) {
    bool changed = false;
    for (TDbParam& p : params) {
        TField* field = master.FindField(p.Name);
        if (!field) continue;
        TVariant value = field->Value();
        if (value.IsEmpty()) value = TVariant::Null();
        if (!SameValue(p.Value, value)) changed = true;
        p.Value = std::move(value);
        p.DataType = field->DataType();
    }
    return changed;
}

// ---- the link ----

TMasterDetailLink::TMasterDetailLink(TCustomDbDataSet& detail) : detail_(detail) {}

TMasterDetailLink::~TMasterDetailLink() {
    if (timer_) timer_->Stop();
}

void TMasterDetailLink::CancelPendingRefresh() {
    if (timer_) timer_->Stop();
    refreshOwed_ = false;
}

void TMasterDetailLink::ActiveChanged() {
    // Closing the master leaves the detail as it is, rows and all.
    if (Active()) MasterChanged();
}

void TMasterDetailLink::DataSetChanged() { MasterChanged(); }

void TMasterDetailLink::DataSetScrolled() { MasterChanged(); }

void TMasterDetailLink::RecordChanged(TField* field) {
    // The detail's own pending edit would be lost by a refresh now.
    const TDataSetState s = detail_.State();
    if (s == dsEdit || s == dsInsert) return;
    MasterChanged();
}

void TMasterDetailLink::CheckBrowseMode() {
    // The master is about to move or post: the detail settles its edit first.
    if (detail_.Active()) detail_.CheckBrowseMode();
}

void TMasterDetailLink::MasterChanged() {
    if (!Active() || !detail_.Active()) return;
    const bool changed = detail_.CopyMasterParams();
    if (!changed && !refreshOwed_) return;
    refreshOwed_ = true;
    const int delay = detail_.DetailDelay();
    IDetailTimerFactory* factory = delay > 0 ? DetailTimerFactory() : nullptr;
    if (!factory) {
        detail_.Refresh();
        return;
    }
    // Each change starts the wait again: the rows are read once the master
    // has been still for the whole delay.
    if (!timer_) timer_ = factory->CreateTimer();
    timer_->Start(delay, [this] { DelayedRefresh(); });
}

void TMasterDetailLink::DelayedRefresh() {
    if (!Active() || !detail_.Active()) return;
    detail_.Refresh();
}

// ---- the detail's side ----

TDataSource* TCustomDbDataSet::MasterSource() const { return masterLink_ ? masterLink_->DataSource() : nullptr; }

void TCustomDbDataSet::SetMasterSource(TDataSource* source) {
    if (source == MasterSource()) return;
    if (!masterLink_) masterLink_ = std::make_unique<TMasterDetailLink>(*this);
    masterLink_->CancelPendingRefresh();
    masterLink_->SetDataSource(source);
}

std::string TCustomDbDataSet::DetailCondition() const {
    if (!MasterSource()) return {};
    return MasterDetailCondition(masterFields_, detailFields_);
}

bool TCustomDbDataSet::CopyMasterParams() {
    TDataSource* source = MasterSource();
    TDataSet* master = source ? source->DataSet() : nullptr;
    if (!master || !master->Active() || !source->Enabled()) return false;
    // The parameters the link's condition brings exist before the first open.
    if (!DetailCondition().empty()) {
        for (const std::string& name : SplitFieldNames(masterFields_)) {
            if (!params_.FindParam(name)) params_.Add(name);
        }
    }
    return CopyMasterFieldValues(*master, params_);
}

void TCustomDbDataSet::CopyMasterValues() {
    CopyMasterParams();
    if (masterLink_) masterLink_->CancelPendingRefresh();
}

}  // namespace nota
