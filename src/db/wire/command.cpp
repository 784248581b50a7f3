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
        out += i < params_.size() ? ParamLiteral(params_[i].DataType, params_[i].Value, major, backslashEscapes)
                                 : "NULL";
        from = at + 1;
    }
    out.append(text_, from, std::string::npos);
    return out;
}

TMySqlResultSet* TMySQLCommand::PendingResult() const {
    if (!connection_ || !connection_->Session()) return nullptr;
    TMySqlSession* s = connection_->Session();
    return TMySQLAPI::mysql_field_count(s) != 0 ? s->PendingResult() : nullptr;
}

void TMySQLCommand::Execute() {
    if (!connection_) throw EDatabaseError("Connection is not defined");
    if (!connection_->Session()) connection_->RaiseError();
    TMySQLAPI& api = connection_->API();
    TMySqlSession* s = connection_->Session();
    connection_->SetReadTimeout(CommandTimeout == 0 ? 31536000 : CommandTimeout);
    const std::string text = BuildText();
    if (OnStatement) OnStatement(text);
    state_ = TCursorState::csExecuting;
    if (api.mysql_real_query(s, text) != 0) {
        state_ = TCursorState::csInactive;
        connection_->RaiseError();
    }
    rowsAffected_ = static_cast<int64_t>(TMySQLAPI::mysql_affected_rows(s));
    if (!RequestResultSet) {
        // Every result is read and dropped; an error in a later one still raises.
        state_ = TCursorState::csInactive;
        while (true) {
            if (TMySQLAPI::mysql_field_count(s) != 0) connection_->DiscardRows();
            if (!api.mysql_more_results(s)) break;
            connection_->Check(api.mysql_next_result(s));
        }
        return;
    }
    // A record set needs rows: skip results without them.
    while (TMySQLAPI::mysql_field_count(s) == 0 && api.mysql_more_results(s)) {
        if (api.mysql_next_result(s) != 0) {
            state_ = TCursorState::csInactive;
            connection_->RaiseError();
        }
    }
    state_ = TMySQLAPI::mysql_field_count(s) != 0 ? TCursorState::csExecuted : TCursorState::csInactive;
}

}  // namespace nota
