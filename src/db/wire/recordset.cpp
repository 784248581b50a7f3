/*
 * Runs a command that is expected to return rows and loads those rows into the inherited record
 * store. Execute closes any earlier result and executes with the result-set flag. It turns the
 * server's columns into field descriptors, a store layout and a per-column conversion plan, then
 * fetches every row or only the first block. Fetch reads up to FetchRows rows through the
 * connection's Run and converts each value as the plan says. Reaching the last row frees the
 * result and drains later results, raising their errors. Close and the destructor free the result
 * without raising those errors, and Close also clears the rows.
 */
#include "db/wire/recordset.h"

#include "core/text.h"
#include "db/wire/value_from_wire.h"
#include "db/wire/value_to_literal.h"
#include "db/wire/errors.h"
#include "db/wire/mysql_connection.h"
#include "db/wire/protocol.h"

namespace nota {

TMySQLRecordset::TMySQLRecordset(TMySQLConnection* connection) : command_(connection) {}

TMySQLRecordset::~TMySQLRecordset() {
    try {
        FreeResult();
    } catch (...) {
        // A destructor must not raise.
    }
}

void TMySQLRecordset::Open() {
    if (!Execute()) throw EDatabaseError("Query must return exactly result set - use Execute");
}

bool TMySQLRecordset::Execute() {
    // Dropping the previous result and rows first keeps its unread rows from being taken as part
    // of this command's reply.
    Close();
    command_.RequestResultSet = true;
    command_.Execute();
    TMySqlResultSet* result = command_.PendingResult();
    if (result == nullptr) return false;
    // This is set before anything that can raise, so the catch below frees the server result
    // through Close.
    resultPending_ = true;
    try {
        BuildFields();
        TMySQLConnection* c = command_.Connection();
        if (c->Run([](TMySqlSession& s) { return s.UseResult(); }) == nullptr) c->RaiseLinkGone();
        command_.SetCursorState(TCursorState::csFetching);
        active_ = true;
        if (FetchAll) {
            while (Fetch()) {}
        } else {
            // Without FetchAll only the first block is read now; later blocks come from further
            // calls to Fetch.
            Fetch();
        }
    } catch (...) {
        Close();
        throw;
    }
    return true;
}

void TMySQLRecordset::BuildFields() {
    const TMySqlResultSet* r = command_.PendingResult();
    fields_.clear();
    tables_.clear();
    std::vector<std::pair<TFieldType, uint32_t>> layout;
    for (size_t i = 0; i < r->Fields.size(); ++i) {
        fields_.push_back(MakeFieldDesc(r->Fields[i], static_cast<int>(i), Options));
        const TMySQLFieldDesc& d = fields_.back();
        layout.emplace_back(d.DataType, d.Size);
        if (d.TableName.empty()) continue;
        bool known = false;
        // Each table alias is listed once; the first column that names it supplies the underlying
        // table.
        for (const auto& t : tables_) known = known || SameText(t.first, d.TableName);
        if (!known) tables_.emplace_back(d.TableName, d.OrgTable);
    }
    // SetLayout builds the columns anew and clears the store, so the unsigned flags can only be
    // set after it.
    SetLayout(layout);
    for (size_t i = 0; i < fields_.size(); ++i) {
        const TMySQLFieldDesc& d = fields_[i];
        if (d.DataType == TFieldType::ftLargeint && (d.IsUnsigned || d.MySQLType == MYSQL_TYPE_BIT)) SetUnsigned(i);
    }
    plan_.clear();
    for (const TMySQLFieldDesc& d : fields_) {
        Conversion c = Conversion::Bytes;
        switch (d.DataType) {
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftWord:
            case TFieldType::ftLargeint:
            case TFieldType::ftBoolean:
                // BIT columns get their own conversion, whatever integer field type they map to.
                c = d.MySQLType == MYSQL_TYPE_BIT ? Conversion::Bits : Conversion::Integer;
                break;
            case TFieldType::ftFloat: c = Conversion::Float; break;
            case TFieldType::ftDate:
            case TFieldType::ftDateTime:
                c = d.MySQLType == MYSQL_TYPE_DATE        ? Conversion::Date
                    : d.MySQLType == MYSQL_TYPE_TIMESTAMP ? Conversion::Timestamp
                                                          : Conversion::DateTime;
                break;
            case TFieldType::ftTime: c = Conversion::Time; break;
            default: break;
        }
        // The length is used only by the Timestamp conversion.
        plan_.push_back({c, d.Length});
    }
}

bool TMySQLRecordset::Fetch() {
    if (!resultPending_) return false;
    TMySQLConnection* c = command_.Connection();
    // Without a protocol state (the connection was closed under the record
    // set) there is nothing to read: Run below reports the link as gone.
    const TMySqlSession* session = c->Session();
    // If a session exists but there are no columns or no pending result, this record set has
    // nothing to read, so its state is dropped and the Open error is raised.
    if (session != nullptr && (fields_.empty() || session->PendingResult() == nullptr)) {
        FreeResult();
        throw EDatabaseError("Query must return exactly result set - use Execute");
    }
    int got = 0;
    try {
        const bool atEnd = c->Run([&](TMySqlSession& s) {
            // The lambda answers true only when FetchRow reports the end. With FetchRows 25 and 50
            // rows, two calls each store 25 rows and answer false. A third call then stores 0
            // rows, frees the result and returns false.
            while (got < FetchRows) {
                const std::string_view* row = s.FetchRow();
                if (row == nullptr) return true;
                StoreRow(row);
                ++got;
            }
            return false;
        });
        // Passing true lets an error in a trailing result reach the caller of Fetch.
        if (atEnd) FreeResult(true);
    } catch (...) {
        // The result is freed quietly, so the exception that propagates is the one from reading
        // rows.
        FreeResult();
        throw;
    }
    return got > 0;
}

void TMySQLRecordset::StoreRow(const std::string_view* values) {
    uint8_t* rec = Append()->Record();
    const size_t columns = plan_.size();
    for (size_t i = 0; i < columns; ++i) {
        const std::string_view v = values[i];
        // Skipping a NULL value is enough, because Append creates every column as NULL.
        if (v.data() == nullptr) continue;  // the new record is all NULL
        const ColumnPlan& c = plan_[i];
        TDateTime t;
        bool valid = true;
        switch (c.conversion) {
            case Conversion::Integer: SetInteger(rec, i, ColumnToInteger(v)); continue;
            case Conversion::Bits: SetInteger(rec, i, ColumnBitsToInteger(v)); continue;
            case Conversion::Float: SetFloat(rec, i, ColumnToFloat(v)); continue;
            case Conversion::Time: SetFloat(rec, i, ColumnToTime(v, fields_[i].Name)); continue;
            case Conversion::Bytes: SetString(rec, i, v); continue;
            case Conversion::Date: valid = ColumnToDate(v, t); break;
            case Conversion::DateTime: valid = ColumnToDateTime(v, t); break;
            case Conversion::Timestamp: valid = ColumnToTimestamp(v, c.length, t); break;
        }
        // If the date is invalid, the column stays NULL unless NullForZeroDate is off, in which
        // case kZeroDate is stored.
        if (valid)
            SetFloat(rec, i, t);
        else if (!Options.NullForZeroDate)
            SetFloat(rec, i, kZeroDate);
    }
}

void TMySQLRecordset::FreeResult(bool raiseErrors) {
    if (!resultPending_) return;
    resultPending_ = false;
    TMySQLConnection* c = command_.Connection();
    // resultPending_ is already cleared, so a connection without a session leaves nothing to free.
    if (c == nullptr || c->Session() == nullptr) return;
    TMySqlSession* s = c->Session();
    if (s->PendingResult() != nullptr) s->FreeResult();
    command_.SetCursorState(TCursorState::csFetched);
    // Results after this one (a procedure's status, further statements)
    // are read and dropped, or the next command would read them as its own.
    // An error among them is the statement's error all the same: the first
    // one met is raised rather than lost with the rows. A result abandoned
    // by Close or the destructor drops it with them.
    if (raiseErrors) {
        c->Run([](TMySqlSession& session) { session.DiscardMoreResults(); });
        return;
    }
    try {
        s->DiscardMoreResults();
    } catch (const EMySqlException&) {
        // Dropped with the result it came after.
    }
}

void TMySQLRecordset::Close() {
    FreeResult();
    ClearItems();
    active_ = false;
    command_.SetCursorState(TCursorState::csInactive);
}

}  // namespace nota
