// The sale's reprint on the receipt roll: a 70-column character document on
// the text print engine, one page as long as its content. The document
// builder reads only datasets, so the window, nota-reprint and the tests
// share it; the two questions before it go through the dialog service.
#pragma once

#include <cstdint>
#include <functional>

namespace nota {

class TAppContext;
class TDataSet;
class TTextPrinter;

// Where the receipt reads from. `configuracao`, `saida`, `receber` stand on
// the rows to print; `receber` and `itens` are walked from their first row
// to Eof and left there. `cliente`, when given, is opened and not read (the
// suite's reprint did so; it costs one query).
struct TReceiptSources {
    TDataSet& configuracao;  // Nome, Tel1
    TDataSet& saida;         // Cliente, Descparcela, desconto, tipodesconto
    TDataSet& receber;       // heading fields of the current row; all rows for the installments
    TDataSet& itens;         // Codigoproduto, Produto, Qt, Preco
    TDataSet* cliente = nullptr;
};

// One item's total in ten-thousandths: Preco x Qt x 10000 formed in extended
// precision and rounded to the nearest integer, ties to even. 10.005 x 2
// gives 200100 (20,01), where a plain double product rounded half away
// would already agree but a two-decimal rounding of the double would not.
int64_t ItemTotalTenThousandths(double preco, double qt);

// Sets the job's page properties, opens the job, places every line and sets
// the page length to the content. The job stays open: the caller ends it
// with Fechar (preview), a save, or Abortar. False when the engine refused
// to open the job and told its OnErro why (without OnErro the refusal
// raises ETextPrinterError). An error while the lines are
// placed (a dataset that cannot be read) aborts the job before it goes on,
// so the next reprint finds the engine free.
[[nodiscard]] bool BuildReceiptRoll(TTextPrinter& printer, const TReceiptSources& sources);

enum class TReprintChoice {
    Nothing,  // the operator does not want a reprint
    Roll,     // on the receipt roll
    A4,       // as the A4 page report
};

// The two questions: "Deseja Reimprimir Nota?" and, on Yes,
// "Reimprimir o Documento em Bobina?"; both Yes/No with No the default.
TReprintChoice AskReprint(const TAppContext& app);

// The whole "&Imprimir Venda" action without its window: the questions,
// then the roll (built and closed with Fechar, which shows the preview) or
// `runA4`. The roll reads the sale row and the loaded details together, so
// it is built only when `sameSale` (if given) agrees that they belong to
// one sale; otherwise it has told the operator why. A failure of the print
// engine is shown through the engine's interface (ITextPrinterUi), under
// "Atenção" as every print message; an error of `runA4` or of a dataset
// propagates.
void ReprintSale(const TAppContext& app, TTextPrinter& printer, const TReceiptSources& sources,
                 const std::function<void()>& runA4, const std::function<bool()>& sameSale = {});

}  // namespace nota
