// The MySQL dataset: the options that shape how values are read and how
// changes are written, and the writing itself through generated (or
// hand-written) INSERT, UPDATE and DELETE statements on the updating table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "db/dataset/dataset_db.h"
#include "db/dataset/my_dataset_service.h"

namespace nota {

struct TMyDataSetOptions {
    bool NullForZeroDate = true;   // invalid dates read as NULL
    bool EnableBoolean = true;     // TINYINT(1) as Boolean
    bool BinaryAsString = true;    // binary strings as strings
    bool LongStrings = true;       // strings longer than 256 stay strings
    bool StrictUpdate = true;      // a modification must affect exactly one row
    bool UpdateAllFields = false;  // UPDATE sets every column, INSERT lists every column
    bool RemoveOnRefresh = true;
    bool QuoteNames = false;  // quote every identifier written
    bool FieldsOrigin = true;
    bool TrimFixedChar = true;
    bool QueryRecCount = false;
    bool LocalMasterDetail = false;
    int DetailDelay = 0;  // milliseconds
    bool AutoPrepare = false;
    int UpdateBatchSize = 1;
    bool CreateConnection = true;
    // Accepted and not acted on.
    bool SetFieldsReadOnly = false, FullRefresh = false, FieldsAsString = false, CheckRowVersion = false,
         RequiredFields = false, NumberRange = false, ReturnParams = false, FlatBuffers = false,
         CacheCalcFields = false, DefaultValues = false;
};

// When a row is read again from the server; this system reads none.
enum TRefreshOption : unsigned { roAfterInsert = 1, roAfterUpdate = 2, roBeforeEdit = 4 };
enum class TLockMode { lmNone, lmPessimistic, lmOptimistic };

enum TStatementType : unsigned { stInsert = 1, stUpdate = 2, stDelete = 4, stRefresh = 8, stLock = 16 };

class TCustomMyDataSet : public TCustomDbDataSet {
public:
    explicit TCustomMyDataSet(TComponentBase* owner = nullptr);
    ~TCustomMyDataSet() override;

    TMyDataSetOptions Options;
    unsigned RefreshOptions = 0;
    TLockMode LockMode = TLockMode::lmNone;

    // The table changes are written to, "" for the first table of the result.
    const std::string& UpdatingTable() const { return updatingTable_; }
    void SetUpdatingTable(std::string table);
    // Key columns separated by ";", "" to let the columns' flags decide.
    const std::string& KeyFields() const { return keyFields_; }
    void SetKeyFields(std::string fields);

    // The auto-increment value the server gave the last inserted row.
    uint64_t LastInsertId() const { return lastInsertId_; }

    // Around each modification statement: the kind of statement and its
    // parameters (their values as they will be written).
    std::function<void(TDataSet&, unsigned statementTypes, const TDbParams& params)> BeforeUpdateExecute;
    std::function<void(TDataSet&, unsigned statementTypes, const TDbParams& params)> AfterUpdateExecute;

    // The updating table, key and data fields of the open dataset.
    TCustomMyDataSetService& Service();
    // Whether Edit, Insert and Delete are allowed.
    bool CanModify() const override;

protected:
    // The hand-written statements of TMyQuery; none for TMyTable.
    virtual const TSQLStrings* HandWritten(TStatementType type) const { return nullptr; }

    void ForgetUpdateInfo() override;
    void ConfigureRecordSet(TMySQLRecordset& recordSet) override;
    int DetailDelay() const override { return Options.DetailDelay; }
    void LoadRecords() override;
    void ApplyUpdate(const uint8_t* oldRecord, uint8_t* newRecord) override;
    void ApplyInsert(uint8_t* newRecord) override;
    void ApplyDelete(const uint8_t* oldRecord) override;

private:
    friend class TCustomMyDataSetUpdater;

    std::string updatingTable_;
    std::string keyFields_;
    uint64_t lastInsertId_ = 0;
    TCustomMyDataSetService service_;
    std::unique_ptr<class TCustomMyDataSetUpdater> updater_;
};

}  // namespace nota
