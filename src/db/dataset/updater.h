// Writes one row change of a MySQL dataset to the server: builds the
// statement (hand-written or generated), runs it through an internal command
// on the dataset's connection, checks the number of rows it affected, and
// after an insert takes the auto-increment value the server gave the row.
#pragma once

#include <cstdint>

#include "db/wire/command.h"
#include "db/dataset/my_dataset.h"
#include "db/dataset/sql_generator.h"

namespace nota {

class TDbDataSetUpdater {
public:
    virtual ~TDbDataSetUpdater() = default;
    // Each raises on failure and leaves the records untouched.
    virtual void Update(const uint8_t* oldRecord, uint8_t* newRecord) = 0;
    virtual void Insert(uint8_t* newRecord) = 0;
    virtual void Delete(const uint8_t* oldRecord) = 0;
};

class TCustomMyDataSetUpdater : public TDbDataSetUpdater {
public:
    explicit TCustomMyDataSetUpdater(TCustomMyDataSet& dataSet) : dataSet_(dataSet) {}

    void Update(const uint8_t* oldRecord, uint8_t* newRecord) override;
    void Insert(uint8_t* newRecord) override;
    void Delete(const uint8_t* oldRecord) override;

private:
    // The statement of that kind; `handWritten` tells whether it was written by hand.
    TGeneratedStatement Build(TStatementType type, const uint8_t* oldRecord, const uint8_t* newRecord,
                              bool& handWritten);
    TGeneratedStatement BindHandWritten(const TSQLStrings& sql, const uint8_t* oldRecord, const uint8_t* newRecord);
    // Sends the statement; returns the rows it affected.
    int64_t Run(TStatementType type, TGeneratedStatement& statement, bool handWritten);

    TCustomMyDataSet& dataSet_;
    TMySQLCommand command_;
};

}  // namespace nota
