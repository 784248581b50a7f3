#include "app/sale_writes.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <string>

#include "app/data_module.h"
#include "app/process_log.h"
#include "app/sale_datasets.h"
#include "core/dialogs.h"

namespace nota {

bool SaleListOnLoadedSale(TSaleDatasets& d) {
    TMyQuery& saida = d.MySaida;
    return !d.LoadedSale.empty() && saida.Active() && !saida.IsEmpty() &&
           std::to_string(saida.FieldByName("Codigonota").AsInteger()) == d.LoadedSale;
}

bool LoadedSaleIsCurrent(TSaleDatasets& d) {
    if (SaleListOnLoadedSale(d)) return true;
    MessageBox(Ansi("Atenção"),
               Ansi("A venda selecionada não é a venda carregada. Pesquise a nota novamente antes de continuar."),
               TMsgDlgType::mtWarning);
    return false;
}

namespace {

TMyQuery* const* Lists(TSaleDatasets& d, TMyQuery* (&out)[5]) {
    TMyQuery* all[5] = {&d.MySaida, &d.MyItensSaida, &d.MyReceber, &d.MyCaixa, &d.MyProduto};
    std::copy(std::begin(all), std::end(all), out);
    return out;
}

// Re-runs the statements of the lists marked in `open` (MyProduto last: it
// follows the items).
void Reload(TSaleDatasets& d, const bool (&open)[5]) {
    TMyQuery* lists[5];
    Lists(d, lists);
    for (int i = 0; i < 4; ++i)
        if (open[i]) lists[i]->Execute();
    if (open[4]) {
        d.MyProduto.Close();
        d.MyProduto.Open();
    }
}

}  // namespace

void ReloadSaleLists(TSaleDatasets& d) {
    TMyQuery* lists[5];
    Lists(d, lists);
    bool open[5];
    for (int i = 0; i < 5; ++i) open[i] = lists[i]->Active();
    Reload(d, open);
}

void RunSaleWrites(TSaleDatasets& d, TProcessLog& log, const std::function<void()>& writes) {
    TMyConnection& c = d.DM.MyConnection1;
    const bool atomic = d.TablesSupportTransactions();
    if (!atomic && !d.StepByStepLogged) {
        d.StepByStepLogged = true;
        log.Add(Ansi("Tabelas sem suporte a transação: as alterações são gravadas passo a passo"));
    }
    // Which lists to read again after a failure, noted now: a lost link
    // closes every dataset of the connection.
    TMyQuery* lists[5];
    Lists(d, lists);
    bool open[5];
    for (int i = 0; i < 5; ++i) open[i] = lists[i]->Active();
    try {
        if (atomic) c.ExecSQL("START TRANSACTION");
        writes();
        if (atomic) c.ExecSQL("COMMIT");
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        for (int i = 0; i < 5; ++i) {
            if (lists[i]->State() == dsEdit || lists[i]->State() == dsInsert) lists[i]->Cancel();
        }
        if (atomic) {
            try {
                c.ExecSQL("ROLLBACK");
            } catch (...) {
                // The link is gone, and the server has rolled the
                // transaction back with it. Let go of the dead link so that
                // the lists are read on a fresh one.
                try {
                    c.Close();
                } catch (...) {
                }
            }
        }
        try {
            Reload(d, open);
        } catch (...) {
            // The first error is the one the operator must see.
        }
        std::rethrow_exception(error);
    }
}

}  // namespace nota
