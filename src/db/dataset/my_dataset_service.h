// What a MySQL dataset knows about the table its changes go to: the updating
// table, the data fields that belong to it, the identity (auto-increment)
// field, and the key fields that find a row, chosen by the first rule that
// yields any: the KeyFields property, the identity field, the primary key
// columns, any key columns, or none (then every plain column is compared).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nota {

class TCustomMyDataSet;
class TField;

enum class TKeyRule { KeyFieldsProperty, Identity, PrimaryKey, AnyKey, NoKey };

// A table of a statement's FROM clause as written there, backquotes removed;
// Alias is empty when the statement gives none.
struct TTableRef {
    std::string Name;  // with its database prefix when written with one
    std::string Alias;
};
std::vector<TTableRef> ParseFromTables(std::string_view sql);

class TCustomMyDataSetService {
public:
    explicit TCustomMyDataSetService(TCustomMyDataSet& dataSet) : dataSet_(dataSet) {}

    // Forget what was found (a new open, a new statement).
    void Reset();
    // Finds the updating table and the fields once after each open; raises
    // "Wrong UpdatingTable value - table %s is unknown" or
    // "%s: Key field '%s' not found" (and tries again next time).
    void Prepare();

    bool HasUpdatingTable() const { return !tableAlias_.empty(); }
    // The table as the statement names it (database prefix included).
    const std::string& TableName() const { return tableName_; }
    const std::vector<TField*>& DataFields() const { return dataFields_; }
    TField* IdentityField() const { return identity_; }
    const std::vector<TField*>& KeyFields() const { return keyFields_; }
    TKeyRule KeyRule() const { return keyRule_; }
    // The underlying column name of a field, or its result name.
    std::string ColumnName(const TField& field) const;

private:
    TCustomMyDataSet& dataSet_;
    bool prepared_ = false;
    std::string tableAlias_;
    std::string tableName_;
    std::vector<TField*> dataFields_;
    TField* identity_ = nullptr;
    std::vector<TField*> keyFields_;
    TKeyRule keyRule_ = TKeyRule::NoKey;
};

}  // namespace nota
