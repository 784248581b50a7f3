/*
 * Builds the table dataset's statement from its table name, order fields, limit and offset. Each
 * setter stores a value and calls StatementChanged only when the value really changes.
 */
#include "db/dataset/my_table.h"

#include "db/dataset/dataset_error.h"
#include "db/dataset/identifier.h"

namespace nota {

void TCustomMyTable::SetTableName(std::string name) {
    // Setting the current value again returns early, so StatementChanged is not called.
    if (name == tableName_) return;
    tableName_ = std::move(name);
    StatementChanged();
}

void TCustomMyTable::SetOrderFields(std::string fields) {
    if (fields == orderFields_) return;
    orderFields_ = std::move(fields);
    StatementChanged();
}

void TCustomMyTable::SetLimit(int value) {
    if (value == limit_) return;
    limit_ = value;
    StatementChanged();
}

void TCustomMyTable::SetOffset(int value) {
    if (value == offset_) return;
    offset_ = value;
    StatementChanged();
}

std::string TCustomMyTable::BaseSQL() const {
    // There is no statement without a table name, so this throws instead.
    if (tableName_.empty()) throw EDatabaseError(dbmsg::TableNameNotDefined);
    std::string sql = "SELECT * FROM " + QuoteIdentifier(tableName_, Options.QuoteNames);
    if (!orderFields_.empty()) sql += " ORDER BY " + orderFields_;
    // Limit 10 with Offset 20 gives "LIMIT 20, 10". Limit -1 with Offset 5 gives "LIMIT 5,
    // 18446744073709551615".
    if (limit_ != -1 || offset_ != 0) {
        // MySQL has no "all rows" count: an offset without a limit takes
        // the largest count there is.
        sql += " LIMIT " + std::to_string(offset_) + ", " +
               (limit_ == -1 ? std::string("18446744073709551615") : std::to_string(limit_));
    }
    return sql;
}

}  // namespace nota
