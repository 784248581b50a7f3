// The query dataset: a statement given as text (SQL) with ":name"
// parameters, and optionally hand-written modification statements.
#pragma once

#include "db/dataset/my_dataset.h"

namespace nota {

class TMyQuery : public TCustomMyDataSet {
public:
    explicit TMyQuery(TComponentBase* owner = nullptr);

    // Any change of the text closes the dataset and, with ParamCheck, finds
    // the parameters again (keeping the values of the names that stay).
    TSQLStrings& SQL() { return StatementSQL(); }
    const TSQLStrings& SQL() const { return StatementSQL(); }
    TParams& Params() { return StatementParams(); }
    TDbParam& ParamByName(std::string_view name) { return StatementParams().ParamByName(name, Name); }
    bool ParamCheck() const { return paramCheck_; }
    void SetParamCheck(bool value) { paramCheck_ = value; }

    // Statements written by hand, used instead of the generated ones. Their
    // parameters are field names; "OLD_" before a name means the value the
    // row had before the change.
    TSQLStrings& SQLInsert() { return sqlInsert_; }
    TSQLStrings& SQLUpdate() { return sqlUpdate_; }
    TSQLStrings& SQLDelete() { return sqlDelete_; }
    TSQLStrings& SQLRefresh() { return sqlRefresh_; }

protected:
    const TSQLStrings* HandWritten(TStatementType type) const override;

private:
    TSQLStrings sqlInsert_, sqlUpdate_, sqlDelete_, sqlRefresh_;
};

}  // namespace nota
