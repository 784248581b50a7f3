// A data source exposes one dataset to what is linked to it (grids, edit
// controls, detail datasets) and passes on the dataset's notifications: data
// changed, cursor scrolled, state changed, and the requests to write pending
// values or to post or cancel them.
#pragma once

#include <functional>
#include <vector>

#include "db/dataset/dataset.h"

namespace nota {

class TDataSource;

// One party linked to a data source. Override what you need to hear.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const;   // the source's dataset is open
    bool Editing() const;  // ... and in edit or insert state

protected:
    friend class TDataSource;
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled() { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* field) {}
    // Write pending control values into the fields.
    virtual void UpdateData() {}
    // Post or cancel what this party holds (a detail dataset being edited).
    virtual void CheckBrowseMode() {}

private:
    TDataSource* source_ = nullptr;
    bool active_ = false;
    bool editing_ = false;
};

class TDataSource : public TComponentBase {
public:
    explicit TDataSource(TComponentBase* owner = nullptr) : TComponentBase(owner) {}
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    TDataSetState State() const;
    const std::vector<TDataLink*>& DataLinks() const { return links_; }

    std::function<void(TDataSource&)> OnStateChange;
    std::function<void(TDataSource&, TField*)> OnDataChange;
    std::function<void(TDataSource&)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, TField* field);
    void NotifyState();
    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);

    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    std::vector<TDataLink*> links_;
};

// The data source of the database layer; nothing to add to the plain one.
class TDbDataSource : public TDataSource {
public:
    using TDataSource::TDataSource;
};

}  // namespace nota
