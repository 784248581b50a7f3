#include "app/sale_lookup.h"

#include <algorithm>
#include <string>

#include "app/app_context.h"
#include "app/data_module.h"
#include "app/loaded_sale.h"
#include "app/sale_datasets.h"
#include "app/sale_writes.h"

namespace nota {
namespace {

void Warn(TSaleDatasets& d, const char* utf8) { d.App.MessageBox(Ansi("Atenção"), Ansi(utf8), TMsgDlgType::mtWarning); }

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
    q.SQL().SetText(
        "SELECT UPPER(TRIM(IFNULL(tipopagamento, ''))) AS tipo, TRIM(IFNULL(nfce, '')) AS nota"
        " FROM saida WHERE codigonota = " +
        n + " ORDER BY tipo = 'CANCELADO', nota <> ''");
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
    RememberLoadedSale(d);
}

AnsiString NumberAsTextCondition(const AnsiString& n);

// The detail statements of either search for sale `n`: the number search
// compares numbers, the customer search the number as a text.
void LoadDetailsOf(TSaleDatasets& d, const AnsiString& number, bool byName) {
    d.DetailsByName = byName;
    if (!byName) {
        const AnsiString itens =
            "SELECT * FROM itenssaida WHERE ((nfce is null) or (nfce =\"\")) and codigonota = " + number;
        const AnsiString receber =
            "SELECT * FROM receber WHERE ((nfce is null) or (nfce =\"\")) and codigonota = " + number;
        const AnsiString caixa =
            "SELECT * FROM caixa WHERE ((nfce is null) or (nfce =\"\")) and codigonota = " + number;
        d.DetailMembership[0] = itens;
        d.DetailMembership[1] = receber;
        d.DetailMembership[2] = caixa;
        LoadDetails(d, itens, receber + NumberAsTextCondition(number), caixa + NumberAsTextCondition(number));
        return;
    }
    const AnsiString n = d.Quote(Trim(number));
    d.DetailMembership[0] =
        "SELECT * FROM ItensSaida WHERE ((nfce is null) or (nfce =\"\")) and CODIGONOTA LIKE(" + n + ")";
    d.DetailMembership[1] =
        "SELECT * FROM Receber WHERE ((nfce is null) or (nfce =\"\")) and CODIGONOTA LIKE(" + n + ")";
    d.DetailMembership[2] = "SELECT * FROM Caixa WHERE ((nfce is null) or (nfce =\"\")) and CODIGONOTA LIKE(" + n + ")";
    LoadDetails(d, d.DetailMembership[0], d.DetailMembership[1], d.DetailMembership[2]);
}

// Saida.Codigonota is a signed INT: no sale number goes past this.
constexpr std::int64_t kLargestSaleNumber = 2147483647;

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number search matches the integer's text against a pattern, which the
// server can only answer by reading every sale. For typed digits the same
// rows are exactly the key ranges of the numbers that start with them, so
// they are added to the condition and the server reads the key instead. The
// pattern stays: the rows cannot differ from what it alone would give.
AnsiString KeyRangesCondition(std::string_view digits) {
    const auto ranges = NumberPrefixRanges(digits, kLargestSaleNumber);
    if (ranges.empty()) return " and 1 = 0";
    AnsiString out = " and (";
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0) out += " or ";
        const auto [low, high] = ranges[i];
        if (low == high)
            out += "codigonota = " + std::to_string(low);
        else
            out += "codigonota between " + std::to_string(low) + " and " + std::to_string(high);
    }
    return out + ")";
}

// The installments and cash-book entries keep the sale number as text, and
// the search compares it with the number, which the server can only answer
// by converting every row. A text equal to the number n is written either
// with something that sorts before "1" first (a blank, a tab, "+", ".", a
// zero), or starting with n's digits, or with a prefix of them followed by a
// decimal point or an exponent ("9.87654e5"). Those are ranges of the key,
// so this condition, added to the comparison, lets the server read the key
// and still gives exactly the same rows. Nothing for 0, which every text
// that is no number equals. Read through that key the rows would come in its
// order; they are put back in the table's own order, the one a reading of
// every row gives, so the lists do not depend on how the server found them.
AnsiString NumberAsTextCondition(const AnsiString& n) {
    if (!AllDigits(n) || n[0] == '0') return "";
    AnsiString out = " and (codigonota < '1' or codigonota LIKE('" + n + "%')";
    for (size_t k = 1; k < n.size(); ++k) {
        const AnsiString head = n.substr(0, k);
        out += " or codigonota LIKE('" + head + ".%') or codigonota LIKE('" + head + "e%')";
    }
    return out + ") order by Controle";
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

std::vector<std::pair<std::int64_t, std::int64_t>> NumberPrefixRanges(std::string_view digits, std::int64_t largest) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    if (!AllDigits(digits) || largest < 0) return out;
    // Only 0 itself has a text starting with "0".
    if (digits[0] == '0') {
        if (digits.size() == 1) out.emplace_back(0, 0);
        return out;
    }
    // Beyond the digits of `largest` no number of the column can match; this
    // also keeps the arithmetic below far from overflowing.
    if (digits.size() > std::to_string(largest).size()) return out;
    std::int64_t low = 0;
    for (char c : digits) low = low * 10 + (c - '0');
    std::int64_t width = 1;  // how many numbers share the prefix at this length
    while (low <= largest) {
        out.emplace_back(low, std::min(low + width - 1, largest));
        if (low > largest / 10) break;
        low *= 10;
        width *= 10;
    }
    return out;
}

TLookupOutcome SearchByNumber(TSaleDatasets& d, const AnsiString& typed) {
    TSaleActionScope running(d);
    if (typed.empty()) {
        Warn(d, "Numero da Nota em Branco !!!");
        return TLookupOutcome::EmptyInput;
    }
    const AnsiString text = Trim(typed);
    SetStatement(d.MySaida, "select * from saida where ((nfce is null) or (nfce =\"\")) and codigonota LIKE(" +
                                d.Quote(text + "%") + ")" + (AllDigits(text) ? KeyRangesCondition(text) : "") +
                                " order by codigonota ");
    d.MySaida.Open();
    AnsiString n = CurrentSaleNumber(d.MySaida);
    if (d.MySaida.RecordCount() == 0) {
        ForgetDetails(d);
        const AnsiString reason = HiddenSaleReason(d, typed);
        if (reason.empty())
            Warn(d, "Numero da Nota não Encontrado!!!");
        else
            d.App.MessageBox(Ansi("Atenção"), reason, TMsgDlgType::mtWarning);
        return TLookupOutcome::NotFound;
    }
    d.MySaida.Execute();
    LoadDetailsOf(d, n, false);
    return TLookupOutcome::Found;
}

TLookupOutcome SearchByCustomer(TSaleDatasets& d, const AnsiString& typed) {
    TSaleActionScope running(d);
    if (typed.empty()) {
        Warn(d, "Nome do Cliente em Branco !!!");
        return TLookupOutcome::EmptyInput;
    }
    SetStatement(d.MySaida, "SELECT * FROM SAIDA WHERE ((nfce is null) or (nfce =\"\")) and Cliente LIKE(" +
                                d.Quote(Trim(typed) + "%") + ") ORDER BY Cliente");
    d.MySaida.Open();
    if (d.MySaida.RecordCount() == 0) {
        ForgetDetails(d);
        Warn(d, "Nome do Cliente não Encontrado!!!");
        return TLookupOutcome::NotFound;
    }
    d.MySaida.Execute();
    LoadDetailsOf(d, CurrentSaleNumber(d.MySaida), true);
    return TLookupOutcome::Found;
}

bool SearchesByNumber(const AnsiString& typed) {
    const AnsiString t = Trim(typed);
    return t.empty() || AllDigits(t);
}

}  // namespace nota
