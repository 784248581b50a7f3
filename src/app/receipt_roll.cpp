#include "app/receipt_roll.h"

#include <cmath>
#include <limits>
#include <string>

#include "app/app_context.h"
#include "app/printable_text.h"
#include "core/datetime.h"
#include "core/numfmt.h"
#include "db/datasets.h"
#include "textprint/text_printer.h"

namespace nota {
namespace {

// The separator line D.
const AnsiString kRule(63, '-');

// A field of the current row; an empty list reads as empty text or zero,
// so that a sale without installments still prints its receipt.
AnsiString Text(TDataSet& ds, const char* name) {
    return ds.IsEmpty() ? AnsiString() : ds.FieldByName(name).AsString();
}
// A stored text as it is placed on the roll: its control bytes would reach
// the printer as commands.
AnsiString Shown(TDataSet& ds, const char* name) { return PrintableText(Text(ds, name)); }
double Number(TDataSet& ds, const char* name) { return ds.IsEmpty() ? 0.0 : ds.FieldByName(name).AsFloat(); }
TDateTime When(TDataSet& ds, const char* name) {
    return ds.IsEmpty() ? TDateTime(0) : ds.FieldByName(name).AsDateTime();
}

bool Ask(const TAppContext& app, const char* utf8) {
    return app.MessageBox(Ansi("Atenção"), Ansi(utf8), TMsgDlgType::mtConfirmation, mbYesNo, mrNo) == mrYes;
}

}  // namespace

int64_t ItemTotalTenThousandths(double preco, double qt) {
    // long double is the x87 extended format here (64-bit significand); the
    // suite's money type formed the product the same way. llrintl rounds in
    // the current mode, which is to nearest with ties to even.
    static_assert(std::numeric_limits<long double>::digits == 64, "extended precision expected");
    const long double l = static_cast<long double>(preco) * static_cast<long double>(qt) * 10000.0L;
    return std::llrint(l);
}

namespace {

void PlaceReceiptLines(TTextPrinter& tp, const TReceiptSources& s) {
    const AnsiString vista = Ansi("VENDA À VISTA");
    int64_t total = 0;

    tp.ImpCentralizado(1, 25, Shown(s.configuracao, "Nome"), estilo::Normal10);
    tp.ImpCentralizado(2, 25, Shown(s.configuracao, "Tel1"), 0);
    s.configuracao.SetActive(true);
    tp.ImpCentralizado(
        3, 25, Text(s.saida, "Cliente") == "VENDA A VISTA" ? Ansi("ORCAMENTO Á VISTA") : "ORCAMENTO A PRAZO", 0);
    tp.ImpCentralizado(4, 1, Ansi("Nº..: ") + Shown(s.receber, "CodigoNota"), 0);
    tp.ImpCentralizado(5, 1, "Data: " + DateToStr(When(s.receber, "DataEmissao")), 0);
    tp.ImpCentralizado(5, 45, "Vendedor(a): " + FloatToStr(Number(s.receber, "CodigoFuncionario")), 0);
    tp.Imp(6, 1, kRule);
    if (s.cliente) s.cliente->SetActive(true);
    tp.ImpCentralizado(7, 1, "Cliente : " + FloatToStr(Number(s.receber, "CodigoCliente")), 0);
    tp.ImpCentralizado(7, 31, " - : " + Shown(s.receber, "Nome"), 0);
    tp.Imp(8, 1, kRule);
    tp.Imp(9, 1, "Codigo   Descricao do Produto   ");
    tp.Imp(10, 1, kRule);

    int n = 11;
    for (s.itens.First(); !s.itens.Eof(); s.itens.Next()) {
        const double qt = s.itens.FieldByName("Qt").AsFloat();
        const double preco = s.itens.FieldByName("Preco").AsFloat();
        tp.ImpValor(n, 1, "#####", s.itens.FieldByName("Codigoproduto").AsFloat(), 0);
        tp.Imp(n, 7, PrintableText(s.itens.FieldByName("Produto").AsString()));
        tp.Imp(n + 1, 1, "Qtd.:");
        tp.Imp(n + 1, 18, "Preco:");
        tp.Imp(n + 1, 40, "Total:");
        tp.ImpValor(n + 1, 7, "####", qt, 0);
        tp.ImpValor(n + 1, 24, "#,##0.00", preco, 0);
        const int64_t line = ItemTotalTenThousandths(preco, qt);
        total += line;
        tp.ImpValor(n + 1, 50, "##,##0.00", static_cast<double>(line) / 10000, 0);
        n += 2;
    }
    tp.Imp(n, 1, kRule);
    ++n;
    tp.ImpF(n, 1, "Valor Total        ", 0);
    tp.ImpValor(n, 50, "###,##0.00", static_cast<double>(total) / 10000, 0);
    const double desconto = Number(s.saida, "desconto");
    if (desconto != 0) {
        ++n;
        tp.ImpF(n, 1, Text(s.saida, "tipodesconto") == "PERCENTUAL" ? "Desconto %        " : "Desconto R$        ", 0);
        tp.ImpValor(n, 50, "###,##0.00", desconto, 0);
    }
    // The discount is shown, not subtracted: the amount to pay is the total.
    ++n;
    tp.ImpF(n, 1, "Valor a Pagar R$   ", 0);
    tp.ImpValor(n, 50, "###,##0.00", static_cast<double>(total) / 10000, 0);
    ++n;
    tp.Imp(n, 1, kRule);
    ++n;
    tp.ImpCentralizado(n, 1, "Condicao de Pagto.:" + Shown(s.receber, "DescParcela"), 0);
    if (Text(s.saida, "Descparcela") != vista) {
        n += 2;
        tp.ImpF(n, 1, "Data de Vencimento        Parcela R$        Situacao", 0);
    }
    n += 2;
    for (s.receber.First(); !s.receber.Eof(); s.receber.Next()) {
        if (s.receber.FieldByName("DescParcela").AsString() == vista) continue;
        tp.ImpCentralizado(n, 1, DateToStr(s.receber.FieldByName("DataVenc").AsDateTime()), 0);
        tp.ImpValor(n, 25, "#,###,##0.00", s.receber.FieldByName("Valor").AsFloat(), 0);
        // An empty payment date reads as the zero day: still open.
        tp.ImpF(n, 50, s.receber.FieldByName("DataQuitacao").AsDateTime() <= 0 ? "Aberto" : "Pago", 0);
        ++n;
    }

    const int g = n;
    tp.Imp(g, 1, kRule);
    tp.ImpCentralizado(g + 1, 25, "Obrigado pela preferencia", 0);
    tp.ImpCentralizado(g + 2, 25, "VOLTE SEMPRE", 0);
    tp.ImpCentralizado(g + 3, 25, "NAO VALE COMO CUPOM FISCAL", 0);
    tp.Imp(g + 4, 1, kRule);
    tp.Imp(g + 6, 1, kRule);
    tp.ImpCentralizado(g + 7, 25, "Assinatura", 0);
    // A lone blank makes line G+14 part of the page, so the roll feeds past
    // the signature before the tear-off.
    tp.Imp(g + 14, 1, " ");
    tp.TamanhoQteLinhas = g + 15;
}

}  // namespace

bool BuildReceiptRoll(TTextPrinter& tp, const TReceiptSources& s) {
    tp.TamanhoQteLinhas = 1;
    tp.TamanhoQteColunas = 70;
    tp.FonteTamanhoPadrao = TSize::S20cpp;
    tp.OpcoesPreview.Preview = true;
    if (!tp.Abrir()) return false;
    try {
        PlaceReceiptLines(tp, s);
    } catch (...) {
        // A half-built job left open would refuse every later reprint
        // ("already open") until the program restarts.
        tp.Abortar();
        throw;
    }
    return true;
}

TReprintChoice AskReprint(const TAppContext& app) {
    if (!Ask(app, "Deseja Reimprimir Nota?")) return TReprintChoice::Nothing;
    return Ask(app, "Reimprimir o Documento em Bobina?") ? TReprintChoice::Roll : TReprintChoice::A4;
}

void ReprintSale(const TAppContext& app, TTextPrinter& printer, const TReceiptSources& sources,
                 const std::function<void()>& runA4, const std::function<bool()>& sameSale) {
    switch (AskReprint(app)) {
        case TReprintChoice::Nothing: break;
        case TReprintChoice::Roll:
            if (sameSale && !sameSale()) break;
            try {
                if (BuildReceiptRoll(printer, sources)) printer.Fechar();
            } catch (const ETextPrinterError& e) {
                printer.Ui().ShowMessage(e.Message(), e.Kind());
            }
            break;
        case TReprintChoice::A4: runA4(); break;
    }
}

}  // namespace nota
