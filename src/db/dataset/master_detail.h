// The link by which a detail dataset follows the current row of its master:
// it hears the master's data source, copies the master's values into the
// detail's parameters, and re-runs the detail's statement when they changed
// (at once, or after DetailDelay through a timer on the UI thread).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/dataset/data_source.h"
#include "db/dataset/detail_timer.h"
#include "db/dataset/params_list.h"

namespace nota {

class TCustomDbDataSet;

// The condition the link adds to the detail's statement: for each pair of
// names "detail = :master", joined with " and " (names quoted where
// needed). Empty when either list is.
std::string MasterDetailCondition(std::string_view masterFields, std::string_view detailFields);

// Every parameter named like a field of `master` takes that field's current
// value and type (NULL when the master shows no row). True when any value
// differs from before.
bool CopyMasterFieldValues(TDataSet& master, TParams& params);

class TMasterDetailLink : public TDataLink {
public:
    explicit TMasterDetailLink(TCustomDbDataSet& detail);
    ~TMasterDetailLink() override;

    // The detail read its rows with the current values: a delayed refresh
    // waiting for the timer is no longer needed.
    void CancelPendingRefresh();

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled() override;
    void RecordChanged(TField* field) override;
    void CheckBrowseMode() override;

private:
    void MasterChanged();
    void DelayedRefresh();

    TCustomDbDataSet& detail_;
    std::unique_ptr<IDetailTimer> timer_;
    // The parameters took new values whose rows were not read yet (the wait
    // was cut short by the master closing): the next chance reads them.
    bool refreshOwed_ = false;
};

}  // namespace nota
