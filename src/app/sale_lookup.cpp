#include "app/sale_lookup.h"

#include <string>

#include "app/loaded_sale.h"
#include "app/sale_datasets.h"
#include "app/sale_writes.h"
#include "core/dialogs.h"

namespace nota {
namespace {

void Warn(const char* utf8) { MessageBox(Ansi("Atenção"), Ansi(utf8), TMsgDlgType::mtWarning); }

void SetStatement(TMyQuery& q, const AnsiString& text) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(text);
}

// The decimal text of the current sale's number, "0" when there is none.
AnsiString CurrentSaleNumber(TMyQuery& saida) {
    if (!saida.Active() || saida.IsEmpty()) return "0";
    return std::to_string(saida.FieldByName("Codigonota").AsInteger());
}

// A search that finds nothing leaves no sale to act on: the previous
// sale's detail lists go, so no action can mix them with the empty list.
void ForgetDetails(TSaleDatasets& d) {
    d.LoadedSale.clear();
    d.MyProduto.Close();
    d.MyItensSaida.Close();
    d.MyReceber.Close();
    d.MyCaixa.Close();
}

void LoadDetails(TSaleDatasets& d, const AnsiString& itens, const AnsiString& receber, const AnsiString& caixa) {
    SetStatement(d.MyItensSaida, itens);
    d.MyItensSaida.Execute();
    SetStatement(d.MyReceber, receber);
    d.MyReceber.Execute();
    SetStatement(d.MyCaixa, caixa);
    d.MyCaixa.Execute();
    d.MyProduto.SetActive(true);
    RememberLoadedSale(d);
}

// The detail statements of either search for sale `n`: the number search
// compares numbers, the customer search the number as a text.
void LoadDetailsOf(TSaleDatasets& d, const AnsiString& number, bool byName) {
    d.DetailsByName = byName;
    if (!byName) {
        LoadDetails(d, "SELECT * FROM itenssaida WHERE ((nfce is null) or (nfce =\"\")) and codigonota = " + number,
                    "SELECT * FROM receber WHERE ((nfce is null) or (nfce =\"\")) and codigonota = " + number,
                    "SELECT * FROM caixa WHERE ((nfce is null) or (nfce =\"\")) and codigonota = " + number);
        return;
    }
    const AnsiString n = d.Quote(Trim(number));
    LoadDetails(d, "SELECT * FROM ItensSaida WHERE ((nfce is null) or (nfce =\"\")) and CODIGONOTA LIKE(" + n + ")",
                "SELECT * FROM Receber WHERE ((nfce is null) or (nfce =\"\")) and CODIGONOTA LIKE(" + n + ")",
                "SELECT * FROM Caixa WHERE ((nfce is null) or (nfce =\"\")) and CODIGONOTA LIKE(" + n + ")");
}

}  // namespace

bool FollowSaleList(TSaleDatasets& d) {
    if (d.ActionRunning || !d.MySaida.Active() || d.MySaida.IsEmpty() || d.MyItensSaida.SQL().Empty()) return false;
    const AnsiString n = CurrentSaleNumber(d.MySaida);
    if (n == d.LoadedSale) return false;
    TSaleActionScope running(d);
    // Until the new details are in, no sale counts as loaded: a failure
    // halfway must not leave one sale's number on another's lists.
    d.LoadedSale.clear();
    LoadDetailsOf(d, n, d.DetailsByName);
    return true;
}

TLookupOutcome SearchByNumber(TSaleDatasets& d, const AnsiString& typed) {
    TSaleActionScope running(d);
    if (typed.empty()) {
        Warn("Numero da Nota em Branco !!!");
        return TLookupOutcome::kEmptyInput;
    }
    SetStatement(d.MySaida, "select * from saida where ((nfce is null) or (nfce =\"\")) and codigonota LIKE(" +
                                d.Quote(Trim(typed) + "%") + ") order by codigonota ");
    d.MySaida.Open();
    AnsiString n = CurrentSaleNumber(d.MySaida);
    if (d.MySaida.RecordCount() == 0) {
        ForgetDetails(d);
        Warn("Numero da Nota não Encontrado!!!");
        return TLookupOutcome::kNotFound;
    }
    d.MySaida.Execute();
    LoadDetailsOf(d, n, false);
    return TLookupOutcome::kFound;
}

TLookupOutcome SearchByCustomer(TSaleDatasets& d, const AnsiString& typed) {
    TSaleActionScope running(d);
    if (typed.empty()) {
        Warn("Nome do Cliente em Branco !!!");
        return TLookupOutcome::kEmptyInput;
    }
    SetStatement(d.MySaida, "SELECT * FROM SAIDA WHERE ((nfce is null) or (nfce =\"\")) and Cliente LIKE(" +
                                d.Quote(Trim(typed) + "%") + ") ORDER BY Cliente");
    d.MySaida.Open();
    if (d.MySaida.RecordCount() == 0) {
        ForgetDetails(d);
        Warn("Nome do Cliente não Encontrado!!!");
        return TLookupOutcome::kNotFound;
    }
    d.MySaida.Execute();
    LoadDetailsOf(d, CurrentSaleNumber(d.MySaida), true);
    return TLookupOutcome::kFound;
}

}  // namespace nota
