// A statement's result read into a record store: the command is executed with
// the result-set flag, the columns become field descriptors, and rows are
// fetched in blocks of FetchRows (all of them during Open with FetchAll).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "db/wire/command.h"
#include "db/wire/column_to_field.h"
#include "db/wire/record_store.h"

namespace nota {

struct TMySQLRecordsetOptions : TFieldMappingOptions {
    bool NullForZeroDate = true;  // invalid dates read as NULL, else as 0001-01-01
};

class TMySQLRecordset : public TRecordStore {
public:
    explicit TMySQLRecordset(TMySQLConnection* connection = nullptr);
    ~TMySQLRecordset() override;

    TMySQLCommand& Command() { return command_; }
    void SetConnection(TMySQLConnection* connection) { command_.SetConnection(connection); }

    bool FetchAll = true;
    int FetchRows = 25;
    TMySQLRecordsetOptions Options;

    // Executes and reads the columns and the rows. A statement without a
    // result set raises EDatabaseError "Query must return exactly result set
    // - use Execute".
    void Open();
    // Executes once; when the statement returns rows the record set is open
    // on them and the answer is true, otherwise it stays closed.
    [[nodiscard]] bool Execute();
    // Reads one block of up to FetchRows rows into the store; false when no
    // row came. The result is freed once its last row has been read.
    bool Fetch();
    // Frees the pending result (unread rows are dropped) and the rows.
    void Close();

    bool Active() const { return active_; }
    // No more rows will come from the server.
    bool FetchedAll() const { return !resultPending_; }
    const std::vector<TMySQLFieldDesc>& Fields() const { return fields_; }
    // Tables named by the result's columns: alias and underlying table.
    const std::vector<std::pair<std::string, std::string>>& Tables() const { return tables_; }

private:
    // How each column's text becomes its value, worked out once per result.
    enum class Conversion : uint8_t { Integer, Bits, Float, Date, DateTime, Timestamp, Time, Bytes };
    struct ColumnPlan {
        Conversion conversion;
        uint32_t length;
    };

    void BuildFields();
    void StoreRow(const std::string_view* values);
    // Frees the pending result and drains the results after it; with
    // `raiseErrors` an error among those is raised, else it is dropped (a
    // result abandoned by Close or the destructor).
    void FreeResult(bool raiseErrors = false);

    TMySQLCommand command_;
    std::vector<TMySQLFieldDesc> fields_;
    std::vector<ColumnPlan> plan_;
    std::vector<std::pair<std::string, std::string>> tables_;
    bool active_ = false;
    bool resultPending_ = false;
};

}  // namespace nota
