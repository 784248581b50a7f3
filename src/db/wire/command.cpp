#include "db/wire/command.h"

#include "db/wire/mysql_connection.h"
#include "db/wire/protocol.h"
#include "db/wire/value_to_literal.h"

namespace nota {

void TMySQLCommand::SetSQL(std::string text, std::vector<size_t> placeholders) {
    text_ = std::move(text);
    placeholders_ = std::move(placeholders);
}

std::string TMySQLCommand::BuildText() const {
    if (params_.empty() || placeholders_.empty() || text_.find('?') == std::string::npos) return text_;
    const int major = connection_ ? connection_->ServerMajor() : 5;
    // The server tells in every OK and EOF packet whether the session reads
    // backslashes in literals as escapes; the literals follow what it said
    // last, so a SET sql_mode on this session takes effect at once.
    const TMySqlSession* session = connection_ ? connection_->Session() : nullptr;
    const bool backslashEscapes = !session || !(session->Status & SERVER_STATUS_NO_BACKSLASH_ESCAPES);
    std::string out;
    out.reserve(text_.size() + 16 * placeholders_.size());
    size_t from = 0;
    for (size_t i = 0; i < placeholders_.size(); ++i) {
        const size_t at = placeholders_[i];
        if (at < from || at >= text_.size()) break;
        out.append(text_, from, at - from);
        out +=
            i < params_.size() ? ParamLiteral(params_[i].DataType, params_[i].Value, major, backslashEscapes) : "NULL";
        from = at + 1;
    }
    out.append(text_, from, std::string::npos);
    return out;
}

TMySqlResultSet* TMySQLCommand::PendingResult() const {
    if (!connection_ || !connection_->Session()) return nullptr;
    TMySqlSession* s = connection_->Session();
    return s->FieldCount != 0 ? s->PendingResult() : nullptr;
}

void TMySQLCommand::Execute() {
    if (!connection_) throw EDatabaseError("Connection is not defined");
    if (!connection_->Session()) connection_->RaiseLinkGone();
    connection_->SetReadTimeout(CommandTimeout == 0 ? 31536000 : CommandTimeout);
    const std::string text = BuildText();
    if (OnStatement) OnStatement(text);
    state_ = TCursorState::csExecuting;
    connection_->Run([&](TMySqlSession& s) {
        // The cursor is inactive again before the error is reported, so the
        // connection's error handlers see the command as it is left.
        try {
            s.Query(text);
            rowsAffected_ = static_cast<int64_t>(s.AffectedRows);
            if (!RequestResultSet) {
                // Every result is read and dropped; an error in a later one still raises.
                state_ = TCursorState::csInactive;
                s.DiscardRows();
                s.DiscardMoreResults();
                return;
            }
            // A record set needs rows: skip results without them.
            while (s.FieldCount == 0 && s.MoreResults()) s.NextResult();
        } catch (const EMySqlException&) {
            state_ = TCursorState::csInactive;
            throw;
        }
        state_ = s.FieldCount != 0 ? TCursorState::csExecuted : TCursorState::csInactive;
    });
}

}  // namespace nota
