// Every dataset of the module, opened on the retail schema through our own
// datasets with the persistent fields it declares: a column that is missing
// or whose type the protocol layer reports in another family fails the
// open. Then one row per table, written with values as wide as the widest
// declaration (accents and apostrophes in the texts), must read back
// unchanged through every declaration of that table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/dataset_fields.h"
#include "app/schema_fields.h"
#include "core/datetime.h"
#include "core/text.h"
#include "db/connection.h"
#include "db/datasets.h"
#include "support/db_settings.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

using schema::DatasetDecl;
using schema::FieldDecl;
using schema::FieldKind;
using schema::FieldOrigin;

// The statements of the query datasets, as the module's lookup, report
// and never-opened declarations give them; a table dataset runs
// "SELECT * FROM <table>".
struct QueryText {
    std::string_view dataset;
    std::string sql;
    // Only the queries of VendaGrupo and QryTotalSaida carry a parameter, and Make sets it by this
    // name before the dataset opens.
    std::string_view param;  // set to 1 as a float; empty when none
};
const std::vector<QueryText>& QueryTexts() {
    static const std::vector<QueryText> texts = {
        {"MySaida",
         "select * from saida where ((nfce is null) or (nfce =\"\")) and codigonota LIKE('1%') order by codigonota ",
         {}},
        {"MyItensSaida", "SELECT * FROM itenssaida WHERE ((nfce is null) or (nfce =\"\")) and codigonota = 1", {}},
        {"MyReceber", "SELECT * FROM receber WHERE ((nfce is null) or (nfce =\"\")) and codigonota = 1", {}},
        {"MyCaixa", "SELECT * FROM caixa WHERE ((nfce is null) or (nfce =\"\")) and codigonota = 1", {}},
        {"MyProduto", "Select * From Produto", {}},
        {"QryTotalSaida",
         "SELECT Codigonota, SUM(  Qt * Preco  ) Total\r\nFROM ItensSaida\r\nWHERE Codigonota = :Codigonota\r\n"
         "GROUP BY Codigonota",
         "Codigonota"},
        {"MyCancelNota", "SELECT * FROM CANCELNOTA\r\nWhere CodigoNota < 0", {}},
        {"MyLog", "SELECT * FROM LOG", {}},
        {"VendaGrupo",
         "select codigonota,data,codigocliente,cliente,codigoproduto,produto,qt,preco from itenssaida\r\n"
         "Where (codigonota=:Mcodigonota)\r\norder By produto",
         "Mcodigonota"},
    };
    return texts;
}

// Finds the entry by exact, case-sensitive comparison with the declared dataset name. A query
// dataset with no entry gives nullptr, and Make passes that on, which stops
// EveryDatasetOpensWithItsDeclaredFields.
const QueryText* QueryTextOf(const DatasetDecl& d) {
    for (const QueryText& q : QueryTexts())
        if (q.dataset == d.dataset) return &q;
    return nullptr;
}

// A dataset counts as a table only when its name begins with "tb". Make then opens it by table
// name and never consults QueryTexts.
bool IsTableDataset(const DatasetDecl& d) { return d.dataset.substr(0, 2) == "tb"; }

// Declares the fields before the dataset is opened. With columnsOnly, every field whose origin is
// not Column is skipped. Otherwise calculated fields become fkCalculated and every other origin
// becomes fkData.
void Declare(TDataSet& ds, const DatasetDecl& d, bool columnsOnly) {
    for (const FieldDecl& f : d.fields) {
        if (columnsOnly && f.origin != FieldOrigin::Column) continue;
        ds.DeclareField(MakeField(f), f.origin == FieldOrigin::Calculated ? fkCalculated : fkData);
    }
}

// The value a column gets in the test row, as the server should return it.
struct ColumnValue {
    // The first declaration met sets kind, and every later declaration of the same column is
    // checked against it.
    bool seen = false;
    FieldKind kind = FieldKind::Integer;
    // Starts at 0 and grows to the largest f.size among the declarations of the column.
    int width = 0;  // strings: the widest declaration
};

// Text of exactly `width` Windows-1252 characters, accents and an
// apostrophe among them.
std::string TextOfWidth(int width) {
    const std::string pattern = Ansi("ÁçÃo d'Élan ü");
    std::string s;
    // Repeats the converted pattern byte by byte. Width 0 gives an empty string, and a width
    // longer than the pattern wraps back to its first byte.
    for (int i = 0; i < width; ++i) s += pattern[static_cast<size_t>(i) % pattern.size()];
    return s;
}
std::string LongText() { return TextOfWidth(70000); }  // past 64 KB: not a mere TEXT column
// Holds 1024 bytes that cycle through 0 to 255 four times, so every byte value, zero included, is
// stored and compared.
std::string Bytes() {
    std::string b;
    for (int i = 0; i < 1024; ++i) b += static_cast<char>(i % 256);
    return b;
}
// Writes the bytes as a hex literal, high nibble first. For example, the bytes 0x00 0xAB give
// X'00AB'.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string h = "X'";
    for (unsigned char c : bytes) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h + "'";
}

// Each integer sits in a different range: -2000000001 needs 32 bits, -32001 is negative within
// 16-bit signed range, and 65001 fits only an unsigned 16-bit value. kFloat is 1234 plus a
// quarter, exact in binary, so Mismatch can compare it with ==.
constexpr int kInteger = -2000000001;
constexpr int kSmallint = -32001;
constexpr int kWord = 65001;
constexpr double kFloat = 1234.25;

// Gives the SQL literal inserted for the column. Float and Currency share the text of kFloat. Both
// date kinds use a leap day, and any kind not listed falls through to NULL.
std::string Literal(const ColumnValue& v) {
    switch (v.kind) {
        case FieldKind::Integer: return std::to_string(kInteger);
        case FieldKind::Smallint: return std::to_string(kSmallint);
        case FieldKind::Word: return std::to_string(kWord);
        case FieldKind::Float:
        case FieldKind::Currency: return "1234.25";
        case FieldKind::String: return QuotedStr(TextOfWidth(v.width));
        case FieldKind::Date: return "'2024-02-29'";
        case FieldKind::DateTime: return "'2024-02-29 13:45:07'";
        case FieldKind::Memo: return QuotedStr(LongText());
        case FieldKind::Blob: return Hex(Bytes());
    }
    return "NULL";
}

// Empty when the field holds the value its column was given.
std::string Mismatch(const TField& f, const ColumnValue& v) {
    // A NULL is reported before the kind is looked at. After that, each kind returns what was
    // read: strings converted to UTF-8 for the message, and only a fixed note for Memo and Blob
    // because of their size.
    if (f.IsNull()) return "NULL";
    switch (v.kind) {
        case FieldKind::Integer: return f.AsInteger() == kInteger ? "" : std::to_string(f.AsInteger());
        case FieldKind::Smallint: return f.AsInteger() == kSmallint ? "" : std::to_string(f.AsInteger());
        case FieldKind::Word: return f.AsInteger() == kWord ? "" : std::to_string(f.AsInteger());
        case FieldKind::Float:
        case FieldKind::Currency: return f.AsFloat() == kFloat ? "" : std::to_string(f.AsFloat());
        case FieldKind::String: return f.AsString() == TextOfWidth(v.width) ? "" : Cp1252ToUtf8(f.AsString());
        case FieldKind::Date: return f.AsDateTime() == EncodeDate(2024, 2, 29) ? "" : std::to_string(f.AsDateTime());
        case FieldKind::DateTime: {
            const double want = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 7, 0);
            // The expected value is a floating-point sum of date and time, so a difference below
            // 1e-8 is accepted instead of exact equality.
            return std::fabs(f.AsDateTime() - want) < 1e-8 ? "" : std::to_string(f.AsDateTime());
        }
        case FieldKind::Memo: return f.AsString() == LongText() ? "" : "another text";
        case FieldKind::Blob: return f.AsString() == Bytes() ? "" : "other bytes";
    }
    return "?";
}

std::string ReadFile(const std::string& path) {
    // A missing or unreadable path yields an empty string, which SetUp rejects with its own
    // message.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SchemaOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        const DbSettings server = DbSettings::Read();
        ASSERT_TRUE(server.FromEnvironment) << kDbSettingsMissing;
        // As the data module configures its connection.
        connection.SetServer(server.Host);
        connection.SetPort(server.Port);
        connection.SetUsername(server.User);
        connection.SetPassword(server.Password);
        connection.ConnectionTimeout = 120;
        connection.Pooling = true;
        // Each run gets a database named after its process id. It is dropped first in case it is
        // left over, and database is set before any statement, so TearDown also cleans up when a
        // later step fails.
        database = "nota_schema_open_" + std::to_string(getpid());
        connection.ExecSQL("DROP DATABASE IF EXISTS " + database);
        connection.ExecSQL("CREATE DATABASE " + database);
        connection.SetDatabase(database);
        const std::string ddl = ReadFile(std::string(NOTA_SOURCE_DIR) + "/schema/retail.sql");
        ASSERT_FALSE(ddl.empty()) << "schema/retail.sql not found";
        connection.ExecSQL(ddl);
    }
    void TearDown() override {
        if (!database.empty()) connection.ExecSQL("DROP DATABASE IF EXISTS " + database);
    }

    // The dataset as the module makes it, its fields declared.
    std::unique_ptr<TCustomMyDataSet> Make(const DatasetDecl& d) {
        // A table dataset is opened by table name only. A query dataset gets its statement and,
        // when it has a parameter, the value 1 as a float.
        if (IsTableDataset(d)) {
            auto t = std::make_unique<TMyTable>();
            t->SetTableName(std::string(d.table));
            return t;
        }
        const QueryText* text = QueryTextOf(d);
        if (!text) return nullptr;
        auto q = std::make_unique<TMyQuery>();
        q->SQL().SetText(text->sql);
        if (!text->param.empty()) q->ParamByName(text->param).SetAsFloat(1);
        return q;
    }

    TMyConnection connection;
    std::string database;
};

TEST_F(SchemaOpenTest, EveryDatasetOpensWithItsDeclaredFields) {
    for (const DatasetDecl* d : schema::AllDatasets()) {
        SCOPED_TRACE(std::string(d->owner) + "." + std::string(d->dataset));
        std::unique_ptr<TCustomMyDataSet> ds = Make(*d);
        ASSERT_NE(ds, nullptr) << "no statement known for this query dataset";
        ds->Name = std::string(d->dataset);
        ds->SetConnection(&connection);
        Declare(*ds, *d, false);
        // An exception from Open is recorded and the loop goes on, so one failing dataset does not
        // hide the others. A missing field, however, ends the whole test.
        try {
            ds->Open();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        // Every declared field is a field of the open dataset, of its class.
        for (const FieldDecl& f : d->fields) {
            const TField* field = ds->FindField(f.name);
            ASSERT_NE(field, nullptr) << f.name;
            // The expected class comes from a field freshly built by MakeField from the same
            // declaration.
            EXPECT_EQ(field->DataType(), MakeField(f)->DataType()) << f.name;
        }
    }
}

TEST_F(SchemaOpenTest, ValuesReadBackThroughEveryDeclaration) {
    // Each column's kind and widest declared width, table by table.
    std::map<std::string, std::map<std::string, ColumnValue>> tables;
    for (const DatasetDecl* d : schema::AllDatasets())
        for (const FieldDecl& f : d->fields) {
            // Auto-increment columns get no literal, so the server fills them in.
            if (f.origin != FieldOrigin::Column || f.auto_increment) continue;
            // Keys use lower-cased names, so declarations that differ only in case share one
            // entry.
            ColumnValue& v = tables[std::string(d->table)][AnsiLowerCase(f.name)];
            if (!v.seen) v.kind = f.kind;
            v.seen = true;
            EXPECT_EQ(v.kind, f.kind) << d->dataset << "." << f.name << ": the declarations disagree";
            if (f.size > v.width) v.width = f.size;
        }
    for (const auto& [table, columns] : tables) {
        std::string names, values;
        // std::map keeps columns sorted by name, so names and values line up in the same order.
        // For example, columns a and b give (a, b) VALUES (literal of a, literal of b).
        for (const auto& [column, value] : columns) {
            names += (names.empty() ? "" : ", ") + column;
            values += (values.empty() ? "" : ", ") + Literal(value);
        }
        EXPECT_EQ(ErrorOf<std::exception>(
                      [&] { connection.ExecSQL("INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")"); }),
                  "(no error)")
            << table;
    }

    for (const DatasetDecl* d : schema::AllDatasets()) {
        SCOPED_TRACE(std::string(d->owner) + "." + std::string(d->dataset));
        // Every declaration is read through a plain table, query ones included, with only its
        // column fields declared. The check is therefore about column types and values, not the
        // query statements.
        TMyTable t;
        t.Name = std::string(d->dataset);
        t.SetConnection(&connection);
        t.SetTableName(std::string(d->table));
        Declare(t, *d, true);
        ASSERT_NO_THROW(t.Open());
        // Exactly one row was inserted per table.
        ASSERT_EQ(t.RecordCount(), 1);
        for (const FieldDecl& f : d->fields) {
            if (f.origin != FieldOrigin::Column) continue;
            const TField& field = t.FieldByName(f.name);
            if (f.auto_increment) {
                // The server's own value only has to be positive.
                EXPECT_GT(field.AsInteger(), 0) << f.name;
                continue;
            }
            // The lookup uses the same table and lower-cased keys as the INSERT.
            EXPECT_EQ(Mismatch(field, tables[std::string(d->table)][AnsiLowerCase(f.name)]), "") << f.name;
        }
    }
}

}  // namespace
}  // namespace nota::test
