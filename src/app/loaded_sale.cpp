#include "app/loaded_sale.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/data_module.h"
#include "app/dataset_fields.h"
#include "app/sale_datasets.h"
#include "app/schema_fields.h"

namespace nota {
namespace {

// Separators that never occur in the store's texts.
constexpr char kFieldEnd = '\x1f';
constexpr char kRowEnd = '\x1e';
constexpr char kListEnd = '\x1d';
constexpr char kNull = '\x01';

// Adds the dataset's rows, each as the text of its data fields. With a
// key field and a set of keys already taken, a row read before is skipped.
void AddRows(TDataSet& q, std::vector<std::string>& rows, const char* key = nullptr,
             std::set<int64_t>* taken = nullptr) {
    if (!q.Active()) return;
    const int count = q.RecordCount();
    for (int i = 1; i <= count; ++i) {
        q.PeekRecord(i, [&] {
            if (key != nullptr && !taken->insert(q.FieldByName(key).AsLargeInt()).second) return;
            std::string row;
            for (const TField* f : q.Fields()) {
                if (f->FieldKind() != fkData) continue;
                if (f->IsNull())
                    row += kNull;
                else
                    row += f->AsString();
                row += kFieldEnd;
            }
            rows.push_back(std::move(row));
        });
    }
}

AnsiString RowsText(std::vector<std::string> rows) {
    std::sort(rows.begin(), rows.end());
    AnsiString out;
    for (const std::string& r : rows) out += r + kRowEnd;
    return out + kListEnd;
}

AnsiString RowsText(TDataSet& q) {
    std::vector<std::string> rows;
    AddRows(q, rows);
    return RowsText(std::move(rows));
}

// The list's own statement, read again on the list's own fields, with the
// rows locked. The list's condition on the sale number compares a text
// column with a number (or a number with a text) where the server uses no
// index; read as it stands, a locking read would walk, and wait on, every
// row of the table. So it is narrowed, through the indexes, to the rows
// the list holds (primary key) and the rows the sale's number names as
// stored by the suite: the list's condition still decides which of those
// count. The two are read by two statements: joined by OR in one, the
// server walks the whole primary key on all but large tables, locking
// every sale's rows and stopping every other register until this one ends.
AnsiString LockedRows(TSaleDatasets& d, TMyQuery& list, const AnsiString& membership, const schema::DatasetDecl& decl,
                      const char* key, const AnsiString& saleCondition) {
    AnsiString keys;
    if (list.Active()) {
        const int count = list.RecordCount();
        for (int i = 1; i <= count; ++i)
            list.PeekRecord(i, [&] {
                const TField& f = list.FieldByName(key);
                if (f.IsNull()) return;
                if (!keys.empty()) keys += ',';
                keys += std::to_string(f.AsInteger());
            });
    }
    const AnsiString statement = membership.empty() ? list.SQL().Text() : membership;
    std::vector<std::string> rows;
    std::set<int64_t> taken;
    const auto lockedRead = [&](const AnsiString& narrowing) {
        TMyQuery q;
        DeclareFields(q, decl);
        q.SetConnection(&d.DM.MyConnection1);
        // In key order, the order the lists were read in.
        q.SQL().SetText(statement + "\r\nAND (" + narrowing + ")\r\nORDER BY " + key + " FOR UPDATE");
        q.Open();
        AddRows(q, rows, key, &taken);
    };
    if (!keys.empty()) lockedRead(AnsiString(key) + " IN (" + keys + ")");
    lockedRead(saleCondition);
    return RowsText(std::move(rows));
}

bool StandsOnLoadedSale(TSaleDatasets& d) {
    TMyQuery& saida = d.MySaida;
    return !d.LoadedSale.empty() && saida.Active() && !saida.IsEmpty() &&
           std::to_string(saida.FieldByName("Codigonota").AsInteger()) == d.LoadedSale;
}

}  // namespace

AnsiString DetailsFingerprint(TDataSet& items, TDataSet& installments, TDataSet& cashBook) {
    return RowsText(items) + RowsText(installments) + RowsText(cashBook);
}

void RememberLoadedSale(TSaleDatasets& d) {
    TMyQuery& saida = d.MySaida;
    d.LoadedSale = saida.Active() && !saida.IsEmpty() ? std::to_string(saida.FieldByName("Codigonota").AsInteger())
                                                      : std::string("0");
    d.LoadedDetails = DetailsFingerprint(d.MyItensSaida, d.MyReceber, d.MyCaixa);
}

bool StoredSaleIsAsLoaded(TSaleDatasets& d) {
    if (!StandsOnLoadedSale(d)) return false;
    TMyQuery sale;
    sale.SetConnection(&d.DM.MyConnection1);
    sale.SQL().SetText("SELECT tipopagamento FROM saida WHERE Codigonota = " + d.LoadedSale + " FOR UPDATE");
    sale.Open();
    if (sale.IsEmpty() || sale.Fields()[0]->AsString() == "CANCELADO") return false;
    const AnsiString n = d.LoadedSale;
    const AnsiString now =
        LockedRows(d, d.MyItensSaida, d.DetailMembership[0], schema::kMyItensSaida, "Contador", "Codigonota = " + n) +
        LockedRows(d, d.MyReceber, d.DetailMembership[1], schema::kMyReceber, "Controle", "CodigoNota = '" + n + "'") +
        LockedRows(d, d.MyCaixa, d.DetailMembership[2], schema::kMyCaixa, "Controle", "CodigoNota = '" + n + "'");
    return now == d.LoadedDetails;
}

void StandOnLoadedSale(TSaleDatasets& d) {
    if (d.LoadedSale.empty() || !d.MySaida.Active()) return;
    d.MySaida.Locate("Codigonota", TVariant::FromFloat(std::stod(d.LoadedSale)));
}

void ReconnectIfLost(TSaleDatasets& d) {
    TMyConnection& c = d.DM.MyConnection1;
    if (c.Connected()) return;
    c.Open();
    if (d.MySaida.SQL().Empty()) return;
    d.MySaida.Open();
    if (d.LoadedSale.empty()) return;
    StandOnLoadedSale(d);
    for (TMyQuery* list : {&d.MyItensSaida, &d.MyReceber, &d.MyCaixa})
        if (!list->SQL().Empty()) list->Open();
    d.MyProduto.SetActive(true);
}

}  // namespace nota
