/*
 * Opens the dataset by running its statement over the connection and reading the result rows into
 * the recordset, which serves as the memory dataset's record store. Run builds the final text: the
 * base SQL, then FilterSQL and the master/detail condition added to its WHERE, with the parameters
 * matched to the placeholders. Rows arrive in blocks, and the cursor overrides read more whenever
 * moving, counting or positioning needs rows not yet read. Before a post or delete, every
 * remaining row is read. A posted detail row that no longer matches the master is dropped from the
 * records.
 */
#include "db/dataset/dataset_db.h"

#include "core/text.h"
#include "db/dataset/data_source.h"
#include "db/dataset/value_in_field.h"
#include "db/dataset/field_name_list.h"
#include "db/dataset/master_detail.h"
#include "db/wire/recordset.h"
#include "db/param_lexer.h"
#include "db/dataset/sql_condition.h"

namespace nota {
namespace {

// Thrown inside an Execute whose statement returned no rows: the open ends
// quietly and the dataset stays closed.
struct NoResultSet {};

// Boolean and Date count as numbers here, so LinkValuesMatch compares them with other numeric
// types through AsFloat, not through their text.
bool IsNumber(const TVariant& v) {
    switch (v.Type()) {
        case TVarType::Boolean:
        case TVarType::Integer:
        case TVarType::Float:
        case TVarType::Currency:
        case TVarType::Date: return true;
        default: return false;
    }
}

// A link column matches its master column: numbers by value whatever their
// types, anything else by text.
bool LinkValuesMatch(const TVariant& detail, const TVariant& master) {
    // Two nulls match each other; a null never matches a non-null value.
    if (detail.IsNull() || master.IsNull()) return detail.IsNull() && master.IsNull();
    if (IsNumber(detail) && IsNumber(master)) return detail.AsFloat() == master.AsFloat();
    return VariantText(detail) == VariantText(master);
}

}  // namespace

// The recordset is created before UseStore hands it over as the store. Every edit of the statement
// lines then reaches StatementChanged.
TCustomDbDataSet::TCustomDbDataSet(TComponentBase* owner)
    : TMemoryDataSet(owner),
      recordSet_(std::make_unique<TMySQLRecordset>()) {
    UseStore(recordSet_.get());
    sql_.OnChange = [this] { StatementChanged(); };
}

// Closes without events while the object is being destroyed, then leaves the connection's client
// list.
TCustomDbDataSet::~TCustomDbDataSet() {
    CloseQuietly();
    if (connection_) connection_->UnregisterClient(this);
}

// Closes before switching, so open rows never outlive the connection that produced them.
// Registering makes the new connection's closing or destruction reach ConnectionClosing or
// ConnectionDestroyed.
void TCustomDbDataSet::SetConnection(TMyConnection* connection) {
    if (connection_ == connection) return;
    Close();
    if (connection_) connection_->UnregisterClient(this);
    connection_ = connection;
    if (connection_) connection_->RegisterClient(this);
}

void TCustomDbDataSet::ConnectionClosing() { Close(); }

// The connection is going away: the pointer is cleared so neither the destructor nor SetConnection
// unregisters from it.
void TCustomDbDataSet::ConnectionDestroyed() {
    CloseQuietly();
    connection_ = nullptr;
}

void TCustomDbDataSet::SetFetchAll(bool value) {
    if (fetchAll_ == value) return;
    CheckInactive();
    fetchAll_ = value;
}

void TCustomDbDataSet::SetFetchRows(int value) {
    if (fetchRows_ == value) return;
    CheckInactive();
    // Values such as 0 or 10001 raise an error and leave the previous setting in place.
    if (value < 1 || value > 10000) throw EDatabaseError(dbmsg::FetchRowsRange);
    fetchRows_ = value;
}

void TCustomDbDataSet::SetFilterSQL(std::string condition) {
    if (filterSQL_ == condition) return;
    Close();
    filterSQL_ = std::move(condition);
}

// A new statement may yield different columns, so the column list is cleared and the parameter
// names are rescanned.
void TCustomDbDataSet::StatementChanged() {
    Close();
    FieldDefs().Clear();
    ForgetUpdateInfo();
    if (paramCheck_) params_.Rebuild(ParseSqlParams(ParamScanText()).Names);
}

TMySQLConnection* TCustomDbDataSet::OpenConnection() {
    if (!connection_) throw EDatabaseError(dbmsg::NoConnection);
    connection_->Open();
    return connection_->ProtocolConnection();
}

// Connects first, which raises when no connection is set. Master values are copied into the
// parameters before the text is built.
void TCustomDbDataSet::Run(bool executeOnly) {
    TMySQLConnection* protocol = OpenConnection();
    CopyMasterValues();

    std::string text = BaseSQL();
    if (!filterSQL_.empty()) text = AddWhereCondition(text, filterSQL_);
    const std::string detail = DetailCondition();
    if (!detail.empty()) text = AddWhereCondition(text, detail);

    TMySQLCommand& command = recordSet_->Command();
    if (paramCheck_) {
        TParsedSql parsed = ParseSqlParams(text);
        // Names the added conditions bring (the master's fields) become
        // parameters too; the others keep their values.
        for (const std::string& name : parsed.Names) {
            if (!params_.FindParam(name)) params_.Add(name);
        }
        // The command receives one parameter per placeholder, in the order the placeholders appear
        // in the text.
        command.Params() = params_.ForPlaceholders(parsed.Names);
        command.SetSQL(std::move(parsed.Text), std::move(parsed.Placeholders));
    } else {
        command.Params().clear();
        command.SetSQL(std::move(text));
    }
    command.CommandTimeout = CommandTimeout;
    command.OnStatement = OnStatement;
    recordSet_->SetConnection(protocol);
    recordSet_->FetchAll = fetchAll_;
    recordSet_->FetchRows = fetchRows_;
    ConfigureRecordSet(*recordSet_);

    RunEvent(BeforeFetch);
    const bool hasRows = recordSet_->Execute();
    // RowsAffected is recorded before the row check, so an Execute of a statement without rows
    // still reports its count.
    rowsAffected_ = command.RowsAffected();
    // Without rows, an Execute open ends through NoResultSet, which Execute catches; a plain Open
    // raises NotQuery instead.
    if (!hasRows) {
        if (executeOnly) throw NoResultSet{};
        throw EDatabaseError(dbmsg::NotQuery);
    }
    RunEvent(AfterFetch);
}

// The column list is rebuilt from the recordset's field descriptions after each run. BindFields
// then ties the fields to these new columns.
void TCustomDbDataSet::LoadRecords() {
    Run(executeOnly_);
    TFieldDefs& defs = FieldDefs();
    defs.Clear();
    for (const TMySQLFieldDesc& d : recordSet_->Fields()) {
        TFieldDef& def = defs.Add(d.Name, d.DataType, static_cast<int>(d.Size), d.Required);
        def.Scale = d.Scale;
        def.TableName = d.TableName;
        def.OrgTable = d.OrgTable;
        // An empty ActualName falls back to the column's result name.
        def.ActualName = d.ActualName.empty() ? d.Name : d.ActualName;
        def.OrgName = d.OrgName;
        def.IsKey = d.IsKey;
        def.IsPrimaryKey = d.IsPrimaryKey;
        def.IsAutoIncrement = d.IsAutoIncrement;
        def.IsUnsigned = d.IsUnsigned;
        def.IsFixed = d.Fixed;
    }
    BindFields();
}

void TCustomDbDataSet::CloseCursor() {
    recordSet_->Close();
    TMemoryDataSet::CloseCursor();
    FieldDefs().Clear();
}

// executeOnly_ is reset on every path. When any error other than NoResultSet escapes, AfterExecute
// is not called.
bool TCustomDbDataSet::Execute() {
    Close();
    executeOnly_ = true;
    bool opened = false;
    try {
        Open();
        opened = Active();
    } catch (const NoResultSet&) {
        opened = false;
    } catch (...) {
        executeOnly_ = false;
        throw;
    }
    executeOnly_ = false;
    if (AfterExecute) AfterExecute(*this, opened);
    return opened;
}

// Pending edits are settled first. A failed run closes the dataset before the error propagates.
// AfterScroll fires only when there is a current record.
void TCustomDbDataSet::Refresh() {
    CheckActive();
    CheckBrowseMode();
    RunEvent(BeforeRefresh);
    try {
        Run(false);
    } catch (...) {
        Close();
        throw;
    }
    Cursor().Reset();
    Cursor().First();
    Resync();
    RunEvent(AfterRefresh);
    if (!IsEmpty()) RunEvent(AfterScroll);
}

// ---- rows fetched in blocks ----

bool TCustomDbDataSet::FetchMore() {
    // The last item is remembered before fetching, so the cursor is told the new items start after
    // it, or at First when nothing had been read yet.
    if (recordSet_->FetchedAll()) return false;
    TRecordItem* last = recordSet_->Last();
    RunEvent(BeforeFetch);
    const bool got = recordSet_->Fetch();
    RunEvent(AfterFetch);
    if (got) Cursor().ItemsAppended(last ? last->Next : recordSet_->First());
    return got;
}

void TCustomDbDataSet::FetchRest() {
    while (FetchMore()) {}
}

// With no current item, the first fetch that brings rows moves to the first item. Otherwise
// fetching continues until Next succeeds or no more rows arrive.
bool TCustomDbDataSet::CursorNext() {
    if (Cursor().Next()) return true;
    // At the end of the rows read so far: read more and look again.
    TRecordItem* at = Cursor().Current();
    while (FetchMore()) {
        if (!at) return Cursor().First();
        Cursor().SetCurrent(at);
        if (Cursor().Next()) return true;
    }
    return false;
}

bool TCustomDbDataSet::CursorLast() {
    FetchRest();
    return TMemoryDataSet::CursorLast();
}

int TCustomDbDataSet::CursorRecordCount() {
    // Without every row read the count would be too small.
    if (!recordSet_->FetchedAll() && Active()) FetchRest();
    return TMemoryDataSet::CursorRecordCount();
}

// A position past the rows read so far reads the rest first. For example, recNo 30 with 25 rows
// visible fetches every remaining block.
bool TCustomDbDataSet::CursorMoveTo(int recNo) {
    if (recNo > Cursor().VisibleCount()) FetchRest();
    return TMemoryDataSet::CursorMoveTo(recNo);
}

const uint8_t* TCustomDbDataSet::CursorRecordAt(int recNo) {
    if (recNo > Cursor().VisibleCount()) FetchRest();
    return TMemoryDataSet::CursorRecordAt(recNo);
}

// ---- posting ----

bool TCustomDbDataSet::BelongsToMaster() {
    TDataSource* source = MasterSource();
    if (!source || masterFields_.empty() || detailFields_.empty()) return true;
    TDataSet* master = source->DataSet();
    if (!master || !master->Active()) return true;
    const auto masterNames = SplitFieldNames(masterFields_);
    const auto detailNames = SplitFieldNames(detailFields_);
    // Names are paired by position, and extra names in the longer list are ignored. A pair with a
    // missing field is skipped. With no link or an inactive master, every row belongs.
    for (size_t i = 0; i < masterNames.size() && i < detailNames.size(); ++i) {
        TField* m = master->FindField(masterNames[i]);
        TField* d = FindField(detailNames[i]);
        if (!m || !d) continue;
        if (!LinkValuesMatch(d->Value(), m->Value())) return false;
    }
    return true;
}

void TCustomDbDataSet::CursorPost(bool inserting, uint8_t* record) {
    // Rows still waiting on the connection would block the statement that
    // writes this one.
    FetchRest();
    TMemoryDataSet::CursorPost(inserting, record);
    // A detail row whose link columns no longer match the master's current
    // row is not one of its rows any more: it leaves the records (the
    // table keeps it). The fields still show the posted values here.
    if (PostedRecord() && !BelongsToMaster()) DropRecord(PostedRecord());
}

void TCustomDbDataSet::CursorDelete() {
    // As for a post: the DELETE cannot be sent while rows still wait.
    FetchRest();
    TMemoryDataSet::CursorDelete();
}

}  // namespace nota
