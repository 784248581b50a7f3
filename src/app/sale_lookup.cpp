#include "app/sale_lookup.h"

#include <string>

#include "app/data_module.h"
#include "app/sale_datasets.h"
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

bool AllDigits(const AnsiString& text) {
    if (text.empty()) return false;
    for (char ch : text)
        if (ch < '0' || ch > '9') return false;
    return true;
}

// Why a number that the search did not find is still not a typing mistake:
// the sale exists but is cancelled, or was issued with an NFC-e (the
// module does not touch those). Empty when no stored sale has that number.
AnsiString HiddenSaleReason(TSaleDatasets& d, const AnsiString& typed) {
    const AnsiString n = Trim(typed);
    // Only a number written as the sale's own text: "0320" was never a
    // search for sale 320, and 19 digits no longer fit the column.
    if (!AllDigits(n) || (n.size() > 1 && n[0] == '0') || n.size() > 18) return {};
    TMyQuery q;
    q.SetConnection(&d.DM.MyConnection1);
    q.SQL().SetText("SELECT UPPER(TRIM(IFNULL(tipopagamento, ''))) AS tipo, TRIM(IFNULL(nfce, '')) AS nota"
                    " FROM saida WHERE codigonota = " + n + " ORDER BY tipo = 'CANCELADO', nota <> ''");
    q.Open();
    if (q.IsEmpty()) return {};
    // A number stored twice: the first row is the one the search would have
    // shown, had it been neither cancelled nor an NFC-e sale.
    if (q.Fields()[0]->AsString() == "CANCELADO") return Ansi("A venda ") + n + Ansi(" já está cancelada");
    if (!q.Fields()[1]->AsString().empty()) return Ansi("A venda ") + n + " tem NFC-e";
    return {};
}

void LoadDetails(TSaleDatasets& d, const AnsiString& itens, const AnsiString& receber, const AnsiString& caixa) {
    SetStatement(d.MyItensSaida, itens);
    d.MyItensSaida.Execute();
    SetStatement(d.MyReceber, receber);
    d.MyReceber.Execute();
    SetStatement(d.MyCaixa, caixa);
    d.MyCaixa.Execute();
    d.MyProduto.SetActive(true);
    d.LoadedSale = CurrentSaleNumber(d.MySaida);
}

}  // namespace

TLookupOutcome SearchByNumber(TSaleDatasets& d, const AnsiString& typed) {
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
        const AnsiString reason = HiddenSaleReason(d, typed);
        if (reason.empty()) Warn("Numero da Nota não Encontrado!!!");
        else MessageBox(Ansi("Atenção"), reason, TMsgDlgType::mtWarning);
        return TLookupOutcome::kNotFound;
    }
    d.MySaida.Execute();
    LoadDetails(d, "SELECT * FROM itenssaida WHERE ((nfce is null) or (nfce =\"\")) and codigonota = " + n,
                "SELECT * FROM receber WHERE ((nfce is null) or (nfce =\"\")) and codigonota = " + n,
                "SELECT * FROM caixa WHERE ((nfce is null) or (nfce =\"\")) and codigonota = " + n);
    return TLookupOutcome::kFound;
}

TLookupOutcome SearchByCustomer(TSaleDatasets& d, const AnsiString& typed) {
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
    const AnsiString n = d.Quote(Trim(CurrentSaleNumber(d.MySaida)));
    LoadDetails(d, "SELECT * FROM ItensSaida WHERE ((nfce is null) or (nfce =\"\")) and CODIGONOTA LIKE(" + n + ")",
                "SELECT * FROM Receber WHERE ((nfce is null) or (nfce =\"\")) and CODIGONOTA LIKE(" + n + ")",
                "SELECT * FROM Caixa WHERE ((nfce is null) or (nfce =\"\")) and CODIGONOTA LIKE(" + n + ")");
    return TLookupOutcome::kFound;
}

bool SearchesByNumber(const AnsiString& typed) {
    const AnsiString t = Trim(typed);
    return t.empty() || AllDigits(t);
}

}  // namespace nota
