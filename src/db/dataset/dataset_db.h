// A dataset on a statement run over a MySQL connection: the statement text
// and its parameters, opening by executing it and reading its rows into the
// record store, Execute, Refresh, and the fetch of rows in blocks. Writing
// changes back is left to TCustomMyDataSet.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "db/connection.h"
#include "db/dataset/dataset_sql_strings.h"
#include "db/dataset/memory_dataset.h"
#include "db/dataset/params_list.h"

namespace nota {

class TDataSource;
class TMasterDetailLink;
class TMySQLRecordset;

class TCustomDbDataSet : public TMemoryDataSet, private TConnectionClient {
public:
    explicit TCustomDbDataSet(TComponentBase* owner = nullptr);
    ~TCustomDbDataSet() override;

    TMyConnection* Connection() const { return connection_; }
    void SetConnection(TMyConnection* connection);

    // Open reads every row (FetchAll) or the first FetchRows rows, the rest
    // as the cursor reaches them.
    bool FetchAll() const { return fetchAll_; }
    void SetFetchAll(bool value);
    int FetchRows() const { return fetchRows_; }
    void SetFetchRows(int value);  // 1..10000, on a closed dataset
    int CommandTimeout = 0;        // seconds of the statements' read timeout; 0: a year
    bool UniDirectional = false;   // accepted, not acted on
    bool CachedUpdates = false;    // accepted, not acted on: changes go out at once

    // An extra condition added to the statement's WHERE at open.
    const std::string& FilterSQL() const { return filterSQL_; }
    void SetFilterSQL(std::string condition);

    // The master/detail declaration: the detail follows the current row of
    // the master (master_detail.h), and drops a posted row that no longer
    // belongs to it.
    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* source);
    const std::string& MasterFields() const { return masterFields_; }
    void SetMasterFields(std::string fields) { masterFields_ = std::move(fields); }
    const std::string& DetailFields() const { return detailFields_; }
    void SetDetailFields(std::string fields) { detailFields_ = std::move(fields); }

    // Runs the statement once. When it returns rows the dataset is open on
    // them; otherwise it stays closed. Returns whether it is open.
    bool Execute();
    // Runs the statement again with the current parameter values and
    // reads all rows anew; the cursor goes to the first row.
    void Refresh();
    // Rows affected by the last statement the dataset sent (a modification
    // statement, or Execute).
    int64_t RowsAffected() const { return rowsAffected_; }
    // The statement as written, before conditions are added.
    std::string StatementText() const { return BaseSQL(); }

    // Sees the final text of every statement this dataset sends (its query
    // and its modification statements).
    std::function<void(const std::string& text)> OnStatement;

    std::function<void(TDataSet&, bool result)> AfterExecute;
    TDataSetNotifyEvent BeforeFetch, AfterFetch;

protected:
    // The statement, a list of lines; any change closes the dataset and
    // rescans the parameters (when ParamCheck).
    TSQLStrings& StatementSQL() { return sql_; }
    const TSQLStrings& StatementSQL() const { return sql_; }
    TParams& StatementParams() { return params_; }
    bool paramCheck_ = true;

    // The statement before conditions are added; TMyTable builds its own.
    virtual std::string BaseSQL() const { return sql_.Text(); }
    // The text the parameter list is rebuilt from when the statement changes.
    virtual std::string ParamScanText() const { return sql_.Text(); }
    // The condition of the master/detail link, "" for none.
    virtual std::string DetailCondition() const;
    // Copies the master's current values into the parameters.
    virtual void CopyMasterValues();
    // Milliseconds a detail waits after its master's last change before it
    // reads its rows again.
    virtual int DetailDelay() const { return 0; }
    // The statement changed: the updating table and keys must be found again.
    virtual void ForgetUpdateInfo() {}
    // Passes the dataset options that shape values to the record set.
    virtual void ConfigureRecordSet(TMySQLRecordset& recordSet) {}
    void StatementChanged();

    TMySQLRecordset& RecordSet() { return *recordSet_; }
    void SetRowsAffected(int64_t rows) { rowsAffected_ = rows; }
    // The protocol connection, connecting the component first.
    TMySQLConnection* OpenConnection();

    void LoadRecords() override;
    void CloseCursor() override;
    bool CursorNext() override;
    bool CursorLast() override;
    int CursorRecordCount() override;
    bool CursorMoveTo(int recNo) override;
    const uint8_t* CursorRecordAt(int recNo) override;
    void CursorPost(bool inserting, uint8_t* record) override;
    void CursorDelete() override;

private:
    void ConnectionClosing() override;
    void ConnectionDestroyed() override;
    void Run(bool executeOnly);
    bool FetchMore();
    void FetchRest();
    bool BelongsToMaster();
    friend class TMasterDetailLink;
    bool CopyMasterParams();  // true when a value changed

    TMyConnection* connection_ = nullptr;
    // Its records are the dataset's record store.
    std::unique_ptr<TMySQLRecordset> recordSet_;
    TSQLStrings sql_;
    TParams params_;
    std::string filterSQL_;
    std::unique_ptr<TMasterDetailLink> masterLink_;
    std::string masterFields_;
    std::string detailFields_;
    bool fetchAll_ = true;
    int fetchRows_ = 25;
    bool executeOnly_ = false;  // the open runs for Execute: no rows is no error
    int64_t rowsAffected_ = 0;
};

}  // namespace nota
