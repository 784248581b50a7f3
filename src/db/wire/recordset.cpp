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
    Close();
    command_.RequestResultSet = true;
    command_.Execute();
    TMySqlResultSet* result = command_.PendingResult();
    if (result == nullptr) return false;
    resultPending_ = true;
    try {
        BuildFields();
        TMySQLConnection* c = command_.Connection();
        if (c->API().mysql_use_result(c->Session()) == nullptr) c->RaiseError();
        command_.SetCursorState(TCursorState::csFetching);
        active_ = true;
        if (FetchAll) {
            while (Fetch()) {
            }
        } else {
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
        for (const auto& t : tables_) known = known || SameText(t.first, d.TableName);
        if (!known) tables_.emplace_back(d.TableName, d.OrgTable);
    }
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
                c = d.MySQLType == MYSQL_TYPE_BIT ? Conversion::Bits : Conversion::Integer;
                break;
            case TFieldType::ftFloat:
                c = Conversion::Float;
                break;
            case TFieldType::ftDate:
            case TFieldType::ftDateTime:
                c = d.MySQLType == MYSQL_TYPE_DATE        ? Conversion::Date
                    : d.MySQLType == MYSQL_TYPE_TIMESTAMP ? Conversion::Timestamp
                                                          : Conversion::DateTime;
                break;
            case TFieldType::ftTime:
                c = Conversion::Time;
                break;
            default:
                break;
        }
        plan_.push_back({c, d.Length});
    }
}

bool TMySQLRecordset::Fetch() {
    if (!resultPending_) return false;
    TMySQLConnection* c = command_.Connection();
    TMySqlSession* s = c->Session();
    TMySQLAPI& api = c->API();
    TMySqlResultSet* r = s->PendingResult();
    if (fields_.empty() || r == nullptr) {
        FreeResult();
        throw EDatabaseError("Query must return exactly result set - use Execute");
    }
    int got = 0;
    try {
        while (got < FetchRows) {
            const std::string_view* row = api.mysql_fetch_row(s, r);
            if (row == nullptr) {
                if (TMySQLAPI::mysql_errno(s) != 0) c->RaiseError();
                FreeResult(true);
                break;
            }
            StoreRow(row);
            ++got;
        }
    } catch (...) {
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
        if (v.data() == nullptr) continue;  // the new record is all NULL
        const ColumnPlan& c = plan_[i];
        TDateTime t;
        bool valid = true;
        switch (c.conversion) {
            case Conversion::Integer:
                SetInteger(rec, i, ColumnToInteger(v));
                continue;
            case Conversion::Bits:
                SetInteger(rec, i, ColumnBitsToInteger(v));
                continue;
            case Conversion::Float:
                SetFloat(rec, i, ColumnToFloat(v));
                continue;
            case Conversion::Time:
                SetFloat(rec, i, ColumnToTime(v, fields_[i].Name));
                continue;
            case Conversion::Bytes:
                SetString(rec, i, v);
                continue;
            case Conversion::Date:
                valid = ColumnToDate(v, t);
                break;
            case Conversion::DateTime:
                valid = ColumnToDateTime(v, t);
                break;
            case Conversion::Timestamp:
                valid = ColumnToTimestamp(v, c.length, t);
                break;
        }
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
    if (c == nullptr || c->Session() == nullptr) return;
    TMySqlSession* s = c->Session();
    TMySQLAPI& api = c->API();
    api.mysql_free_result(s, s->PendingResult());
    command_.SetCursorState(TCursorState::csFetched);
    // Results after this one (a procedure's status, further statements)
    // are read and dropped, or the next command would read them as its own.
    // An error among them is the statement's error all the same: the first
    // one met is raised rather than lost with the rows.
    bool failed = false;
    while (!failed && api.mysql_more_results(s)) {
        failed = api.mysql_next_result(s) != 0;
        if (failed || TMySQLAPI::mysql_field_count(s) == 0) continue;
        TMySqlResultSet* r = api.mysql_use_result(s);
        failed = r == nullptr;
        if (failed) continue;
        while (api.mysql_fetch_row(s, r) != nullptr) {
        }
        failed = TMySQLAPI::mysql_errno(s) != 0;
        api.mysql_free_result(s, r);
    }
    if (failed && raiseErrors) c->RaiseError();
}

void TMySQLRecordset::Close() {
    FreeResult();
    ClearItems();
    active_ = false;
    command_.SetCursorState(TCursorState::csInactive);
}

}  // namespace nota
