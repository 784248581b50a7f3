// The persistent fields every dataset of the module declares, kept as plain
// data in one place: the data module, the main window and the report form
// build their field objects from these lists, and a test holds the retail
// schema (schema/retail.sql) to them so the two cannot drift apart.
#pragma once

#include <span>
#include <string_view>

namespace nota::schema {

// The field classes the datasets use; the dataset layer maps each to its
// field object (kInteger to an integer field, kWord to a word field, ...).
enum class FieldKind {
    Integer,   // 32-bit signed
    Smallint,  // 16-bit signed
    Word,      // 16-bit unsigned
    Float,     // double
    Currency,  // double shown in the locale's money format
    String,    // Windows-1252 text of a declared width
    Date,
    DateTime,
    Memo,  // unbounded text
    Blob,  // unbounded bytes
};

// Where a field's value comes from.
enum class FieldOrigin {
    Column,      // a column of the dataset's table
    Calculated,  // computed by the dataset's calculation handler, not fetched
    Expression,  // an expression of the dataset's statement, not a table column
};

struct FieldDecl {
    std::string_view name;
    FieldKind kind;
    int size = 0;  // strings: the declared width; 0 otherwise
    bool auto_increment = false;
    std::string_view display_format;  // empty when the field has none
    FieldOrigin origin = FieldOrigin::Column;
};

struct DatasetDecl {
    std::string_view owner;    // "DM", "CancelamentoNota" or "RptVendaA4"
    std::string_view dataset;  // component name, unique within its owner
    std::string_view table;    // the table its data fields come from
    std::span<const FieldDecl> fields;
};

// Main window: the sale and its dependants.
extern const DatasetDecl kMySaida;
extern const DatasetDecl kMyItensSaida;
extern const DatasetDecl kMyReceber;
extern const DatasetDecl kMyCaixa;
extern const DatasetDecl kMyProduto;
extern const DatasetDecl kQryTotalSaida;
extern const DatasetDecl kMyCancelNota;
extern const DatasetDecl kMyLog;

// Data module tables.
extern const DatasetDecl kTbConfiguracao;
extern const DatasetDecl kTbSetupI;
extern const DatasetDecl kTbCliente;
extern const DatasetDecl kTbProduto;
extern const DatasetDecl kTbGrupo;
extern const DatasetDecl kTbSubGrupo;
extern const DatasetDecl kTbFornecedor;
extern const DatasetDecl kTbPermissoes;

// A4 report form.
extern const DatasetDecl kVendaGrupo;
extern const DatasetDecl kRptTbConfiguracao;

// Every declaration above.
std::span<const DatasetDecl* const> AllDatasets();

// The declaration of a dataset by owner and component name (exact names),
// or nullptr.
const DatasetDecl* FindDataset(std::string_view owner, std::string_view dataset);

// The field of that name (case-insensitive, as datasets bind), or nullptr.
const FieldDecl* FindField(const DatasetDecl& dataset, std::string_view name);

}  // namespace nota::schema
