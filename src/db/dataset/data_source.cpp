/*
 * Keeps links, data sources and datasets pointing at each other, and relays dataset events
 * outward. Each link caches whether it is active and editing. ActiveChanged or EditingChanged
 * fires only when a recomputation, from SetDataSource or NotifyState, differs from that cache.
 * Walks over the links use a copy, because a callback may attach or detach links.
 */
#include "db/dataset/data_source.h"

namespace nota {

// ---- TDataLink ----

TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource* source) {
    if (source_ == source) return;
    if (source_) source_->RemoveLink(this);
    source_ = source;
    if (source_) source_->AddLink(this);
    // Hear about the new dataset's state at once.
    const bool active = Active();
    const bool editing = Editing();
    if (active != active_) {
        active_ = active;
        ActiveChanged();
    }
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

TDataSet* TDataLink::DataSet() const { return source_ ? source_->DataSet() : nullptr; }

bool TDataLink::Active() const {
    return source_ && source_->Enabled() && source_->DataSet() && source_->DataSet()->Active();
}

bool TDataLink::Editing() const {
    if (!Active()) return false;
    const TDataSetState s = source_->DataSet()->State();
    return s == dsEdit || s == dsInsert;
}

// ---- TDataSource ----

TDataSource::~TDataSource() {
    // A copy is walked because SetDataSource(nullptr) calls RemoveLink, which erases from links_.
    const auto links = links_;
    for (TDataLink* link : links) link->SetDataSource(nullptr);
    if (dataSet_) dataSet_->DetachSource(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet_ == dataSet) return;
    if (dataSet_) dataSet_->DetachSource(this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->AttachSource(this);
    NotifyState();
}

void TDataSource::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    NotifyState();
}

// A disabled source reports dsInactive, which also makes its links inactive.
TDataSetState TDataSource::State() const { return enabled_ && dataSet_ ? dataSet_->State() : dsInactive; }

void TDataSource::AddLink(TDataLink* link) { links_.push_back(link); }

void TDataSource::RemoveLink(TDataLink* link) {
    for (auto it = links_.begin(); it != links_.end(); ++it) {
        if (*it == link) {
            links_.erase(it);
            return;
        }
    }
}

void TDataSource::NotifyState() {
    const auto links = links_;
    for (TDataLink* link : links) {
        const bool active = link->Active();
        const bool editing = link->Editing();
        if (active != link->active_) {
            link->active_ = active;
            link->ActiveChanged();
        }
        if (editing != link->editing_) {
            link->editing_ = editing;
            link->EditingChanged();
        }
    }
    if (OnStateChange) OnStateChange(*this);
}

void TDataSource::DataEvent(TDataEvent event, TField* field) {
    if (event == deUpdateState) {
        NotifyState();
        return;
    }
    // State changes reach links even when the source is disabled, so they can see themselves go
    // inactive; every other event is dropped.
    if (!enabled_) return;
    const auto links = links_;
    for (TDataLink* link : links) {
        switch (event) {
            case deFieldChange:
            case deRecordChange: link->RecordChanged(field); break;
            case deDataSetChange: link->DataSetChanged(); break;
            case deDataSetScroll: link->DataSetScrolled(); break;
            case deLayoutChange: link->LayoutChanged(); break;
            case deUpdateRecord: link->UpdateData(); break;
            case deCheckBrowseMode: link->CheckBrowseMode(); break;
            case deUpdateState: break;
        }
    }
    switch (event) {
        case deFieldChange:
        case deRecordChange:
        case deDataSetChange:
        case deDataSetScroll:
            // Only deFieldChange passes its field to OnDataChange; the other data events give a
            // null field, even though links received the field for deRecordChange.
            if (OnDataChange) OnDataChange(*this, event == deFieldChange ? field : nullptr);
            break;
        case deUpdateRecord:
            if (OnUpdateData) OnUpdateData(*this);
            break;
        default: break;
    }
}

}  // namespace nota
