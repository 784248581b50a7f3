// One statement on a protocol connection. Parameter values are written into
// the text by the client at the placeholder positions, so the server always
// receives one complete statement and nothing is prepared.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/wire/params.h"

namespace nota {

class TMySQLConnection;
struct TMySqlResultSet;

enum class TCursorState { csInactive, csExecuting, csExecuted, csFetching, csFetched };

class TMySQLCommand {
public:
    explicit TMySQLCommand(TMySQLConnection* connection = nullptr) : connection_(connection) {}

    void SetConnection(TMySQLConnection* connection) { connection_ = connection; }
    TMySQLConnection* Connection() const { return connection_; }

    // The text, with '?' at each of `placeholders` (byte offsets, ascending)
    // where a parameter's literal goes, in the order of Params.
    void SetSQL(std::string text, std::vector<size_t> placeholders = {});
    const std::string& SQL() const { return text_; }
    const std::vector<size_t>& Placeholders() const { return placeholders_; }
    TDbParams& Params() { return params_; }
    const TDbParams& Params() const { return params_; }

    int CommandTimeout = 0;         // seconds; 0 means a year
    bool RequestResultSet = false;  // keep the result for a record set
    // Sees the final text of every statement sent.
    std::function<void(const std::string&)> OnStatement;

    // The text that goes to the server.
    std::string BuildText() const;
    // Runs the statement. Without RequestResultSet every result is read and
    // dropped; with it the first result that has rows stays pending.
    void Execute();
    // Rows affected by the statement (0 before any has run).
    int64_t RowsAffected() const { return rowsAffected_; }
    TCursorState CursorState() const { return state_; }
    void SetCursorState(TCursorState state) { state_ = state; }
    // The pending result after Execute with RequestResultSet, or nullptr.
    TMySqlResultSet* PendingResult() const;

private:
    TMySQLConnection* connection_;
    std::string text_;
    std::vector<size_t> placeholders_;
    TDbParams params_;
    int64_t rowsAffected_ = 0;
    TCursorState state_ = TCursorState::csInactive;
};

}  // namespace nota
