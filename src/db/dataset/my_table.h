// The table dataset: its statement is built from a table name,
// "SELECT * FROM <table>" with an optional ORDER BY and LIMIT.
#pragma once

#include <string>

#include "db/dataset/my_dataset.h"

namespace nota {

class TCustomMyTable : public TCustomMyDataSet {
public:
    using TCustomMyDataSet::TCustomMyDataSet;

    // Setting the name closes the dataset; it must be set by open time.
    const std::string& TableName() const { return tableName_; }
    void SetTableName(std::string name);
    // Columns after ORDER BY, "" for none.
    const std::string& OrderFields() const { return orderFields_; }
    void SetOrderFields(std::string fields);
    // LIMIT offset, count when Limit is not -1 or Offset is not 0.
    int Limit() const { return limit_; }
    void SetLimit(int value);
    int Offset() const { return offset_; }
    void SetOffset(int value);

protected:
    std::string BaseSQL() const override;
    // A table's own statement has no parameters.
    std::string ParamScanText() const override { return {}; }

private:
    std::string tableName_;
    std::string orderFields_;
    int limit_ = -1;
    int offset_ = 0;
};

class TMyTable : public TCustomMyTable {
public:
    using TCustomMyTable::TCustomMyTable;

    // Table options beyond the dataset's; accepted, not acted on.
    bool UseHandler = false;
    std::string HandlerIndex;
};

}  // namespace nota
