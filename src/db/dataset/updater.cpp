/*
 * Carries one row change to the server. Build uses the dataset's hand-written statement for that
 * kind when one is set, binding its named parameters from the old or new record; otherwise
 * TCustomMySQLGenerator writes one. Run sends it through the single member command on the
 * dataset's connection, between the before and after hooks, and checks the affected row count
 * under StrictUpdate. Update, Delete and Insert each chain Build and Run and skip the round trip
 * when the text is empty, and Insert then writes the server's insert id back into the record.
 */
#include "db/dataset/updater.h"

#include "core/numfmt.h"
#include "core/text.h"
#include "db/dataset/dataset_error.h"
#include "db/param_lexer.h"
#include "db/wire/mysql_connection.h"

namespace nota {
namespace {

// Server status bits of the last OK packet.
constexpr uint16_t kStatusInTransaction = 1;
// These are the session status bits Run tests to decide whether it must open a transaction of its
// own.
constexpr uint16_t kStatusAutocommit = 2;

}  // namespace

TGeneratedStatement TCustomMyDataSetUpdater::BindHandWritten(const TSQLStrings& sql, const uint8_t* oldRecord,
                                                             const uint8_t* newRecord) {
    TParsedSql parsed = ParseSqlParams(sql.Text());
    TGeneratedStatement st;
    const TRecordStore& store = dataSet_.Store();
    for (const std::string& name : parsed.Names) {
        // OLD_<field> takes the value the row had; a plain name the new one.
        const bool old = name.size() > 4 && SameText(std::string_view(name).substr(0, 4), "OLD_");
        TField* field = dataSet_.FindField(old ? std::string_view(name).substr(4) : std::string_view(name));
        // Calculated fields and fields with no store column have no value to bind, so a parameter
        // naming one raises.
        if (!field || field->Calculated() || field->FieldNo() < 1) {
            throw EDatabaseError(FormatMessage(dbmsg::NoFieldForParam, name));
        }
        const uint8_t* record = old ? oldRecord : newRecord;
        TDbParam p;
        p.Name = name;
        p.DataType = field->DataType();
        // A null record, such as an insert's old record, binds NULL.
        p.Value = record ? store.GetValue(record, field->FieldNo() - 1) : TVariant::Null();
        st.Params.push_back(std::move(p));
    }
    st.Text = std::move(parsed.Text);
    st.Placeholders = std::move(parsed.Placeholders);
    return st;
}

TGeneratedStatement TCustomMyDataSetUpdater::Build(TStatementType type, const uint8_t* oldRecord,
                                                   const uint8_t* newRecord, bool& handWritten) {
    TCustomMyDataSetService& service = dataSet_.Service();
    service.Prepare();
    const TSQLStrings* sql = dataSet_.HandWritten(type);
    // Hand-written text that is empty counts as absent, so the generated statement is used
    // instead.
    handWritten = sql && !sql->Empty();
    if (handWritten) return BindHandWritten(*sql, oldRecord, newRecord);
    TCustomMySQLGenerator generator(service, dataSet_.Store(), dataSet_.Options.QuoteNames,
                                    dataSet_.Options.UpdateAllFields);
    switch (type) {
        case stUpdate: return generator.Update(oldRecord, newRecord);
        case stInsert: return generator.Insert(newRecord);
        // Every type other than update and insert is treated as a delete.
        default: return generator.Delete(oldRecord);
    }
}

int64_t TCustomMyDataSetUpdater::Run(TStatementType type, TGeneratedStatement& st, bool handWritten) {
    TMySQLConnection* connection = dataSet_.OpenConnection();
    command_.SetConnection(connection);
    command_.CommandTimeout = dataSet_.CommandTimeout;
    command_.RequestResultSet = false;
    command_.OnStatement = dataSet_.OnStatement;
    // The member command is reused across calls, so each setting is assigned again here instead of
    // carrying over from the previous statement.
    command_.SetSQL(st.Text, st.Placeholders);
    command_.Params() = st.Params;

    // A key that need not be unique (no identity or primary key) could
    // match several rows, and the statement would change them all before
    // the count is seen. Outside a transaction of the caller's such a
    // statement runs in one of ours and is undone when the count is wrong.
    const TKeyRule rule = dataSet_.Service().KeyRule();
    const bool strict = dataSet_.Options.StrictUpdate;
    const TMySqlSession* session = connection->Session();
    // The guard is used only for generated UPDATE and DELETE statements under StrictUpdate when
    // the key is neither identity nor primary key. It also needs the session to report autocommit
    // on and no transaction open, so a transaction the caller already has open is left to the
    // caller.
    const bool guard = strict && (type == stUpdate || type == stDelete) && !handWritten && rule != TKeyRule::Identity &&
                       rule != TKeyRule::PrimaryKey && session && (session->Status & kStatusAutocommit) &&
                       !(session->Status & kStatusInTransaction);

    // The before hook runs ahead of START TRANSACTION, so an exception from it leaves no
    // transaction open.
    if (dataSet_.BeforeUpdateExecute) dataSet_.BeforeUpdateExecute(dataSet_, type, command_.Params());
    if (guard) connection->ExecuteDiscard("START TRANSACTION");
    int64_t rows = 0;
    try {
        command_.Execute();
        rows = command_.RowsAffected();
        dataSet_.SetRowsAffected(rows);
        // Under StrictUpdate exactly one row must be affected, for inserts as well. A count of 0
        // or of 2 and more raises, and in the guarded case that rolls the change back.
        if (strict && rows != 1) throw EDatabaseError(FormatMessage(dbmsg::UpdateFailed, IntToStr(rows)));
        if (guard) connection->ExecuteDiscard("COMMIT");
    } catch (...) {
        if (guard) {
            try {
                connection->ExecuteDiscard("ROLLBACK");
            } catch (...) {
                // The first error is the one to report.
            }
        }
        throw;
    }
    // The after hook runs only once the statement and its count check have succeeded.
    if (dataSet_.AfterUpdateExecute) dataSet_.AfterUpdateExecute(dataSet_, type, command_.Params());
    return rows;
}

void TCustomMyDataSetUpdater::Update(const uint8_t* oldRecord, uint8_t* newRecord) {
    bool handWritten = false;
    TGeneratedStatement st = Build(stUpdate, oldRecord, newRecord, handWritten);
    // An UPDATE with no changed column yields empty text and sends nothing.
    if (st.Text.empty()) return;  // nothing changed: nothing to send
    Run(stUpdate, st, handWritten);
}

void TCustomMyDataSetUpdater::Delete(const uint8_t* oldRecord) {
    bool handWritten = false;
    // The old record is also passed as the new one, so in hand-written SQL a plain name binds the
    // row's existing value.
    TGeneratedStatement st = Build(stDelete, oldRecord, oldRecord, handWritten);
    if (st.Text.empty()) return;
    Run(stDelete, st, handWritten);
}

void TCustomMyDataSetUpdater::Insert(uint8_t* newRecord) {
    bool handWritten = false;
    // An insert has no old record, so any OLD_ parameter binds NULL.
    TGeneratedStatement st = Build(stInsert, nullptr, newRecord, handWritten);
    if (st.Text.empty()) return;
    Run(stInsert, st, handWritten);
    const TMySqlSession* session = dataSet_.Connection()->ProtocolConnection()->Session();
    const uint64_t id = session ? session->InsertId : 0;
    // An id of 0, or no session, leaves lastInsertId_ and the record as they were.
    if (id == 0) return;
    dataSet_.lastInsertId_ = id;
    // The row as stored: its identity column holds what the server chose.
    if (TField* identity = dataSet_.Service().IdentityField()) {
        // The identity column gets the value the server chose, so the cached row matches the
        // stored one.
        dataSet_.Store().SetValue(newRecord, identity->FieldNo() - 1, TVariant::FromInteger(static_cast<int64_t>(id)));
    }
}

}  // namespace nota
