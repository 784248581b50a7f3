#include "app/loaded_sale.h"

#include <algorithm>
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

AnsiString RowsText(TDataSet& q) {
    std::vector<std::string> rows;
    if (q.Active()) {
        const int count = q.RecordCount();
        for (int i = 1; i <= count; ++i) {
            q.PeekRecord(i, [&] {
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
    std::sort(rows.begin(), rows.end());
    AnsiString out;
    for (const std::string& r : rows) out += r + kRowEnd;
    return out + kListEnd;
}

// The list's own statement, read again on the list's own fields, with the
// rows locked.
AnsiString LockedRows(TDM& dm, TMyQuery& list, const schema::DatasetDecl& decl) {
    TMyQuery q;
    DeclareFields(q, decl);
    q.SetConnection(&dm.MyConnection1);
    q.SQL().SetText(list.SQL().Text() + "\r\nFOR UPDATE");
    q.Open();
    return RowsText(q);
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
    const AnsiString now = LockedRows(d.DM, d.MyItensSaida, schema::kMyItensSaida) +
                           LockedRows(d.DM, d.MyReceber, schema::kMyReceber) +
                           LockedRows(d.DM, d.MyCaixa, schema::kMyCaixa);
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
