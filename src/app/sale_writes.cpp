#include "app/sale_writes.h"

#include <chrono>
#include <exception>
#include <random>
#include <string>
#include <thread>

#include "app/app_context.h"
#include "app/data_module.h"
#include "app/loaded_sale.h"
#include "app/process_log.h"
#include "app/sale_datasets.h"
#include "db/lock_retry.h"

namespace nota {

bool SaleListOnLoadedSale(TSaleDatasets& d) {
    TMyQuery& saida = d.MySaida;
    return !d.LoadedSale.empty() && saida.Active() && !saida.IsEmpty() &&
           std::to_string(saida.FieldByName("Codigonota").AsInteger()) == d.LoadedSale;
}

bool LoadedSaleIsCurrent(TSaleDatasets& d) {
    if (SaleListOnLoadedSale(d)) return true;
    d.App.MessageBox(Ansi("Atenção"),
                     Ansi("A venda selecionada não é a venda carregada. Pesquise a nota novamente antes de continuar."),
                     TMsgDlgType::mtWarning);
    return false;
}

TSaleActionScope::TSaleActionScope(TSaleDatasets& d) : d_(d), was_(d.ActionRunning) { d_.ActionRunning = true; }
TSaleActionScope::~TSaleActionScope() { d_.ActionRunning = was_; }

namespace {

constexpr int kListCount = 5;

struct OpenLists {
    TMyQuery* list[kListCount];
    bool open[kListCount];
    explicit OpenLists(TSaleDatasets& d) : list{&d.MySaida, &d.MyItensSaida, &d.MyReceber, &d.MyCaixa, &d.MyProduto} {
        for (int i = 0; i < kListCount; ++i) open[i] = list[i]->Active();
    }
};

// Re-runs the statements of the lists that were open (MyProduto last: it
// follows the items), the sale list standing on the loaded sale again.
void Reload(TSaleDatasets& d, const OpenLists& lists) {
    TSaleActionScope running(d);
    for (int i = 0; i < 4; ++i) {
        if (!lists.open[i]) continue;
        lists.list[i]->Execute();
        if (i == 0) StandOnLoadedSale(d);
    }
    if (lists.open[4]) {
        d.MyProduto.Close();
        d.MyProduto.Open();
    }
}

// On tables that cannot roll back, registers working on the same sale take
// turns through a lock named after it, held by the session.
AnsiString SaleLockName(const TSaleDatasets& d) { return "'cancelamento-notas-venda-" + d.LoadedSale + "'"; }

void TakeSaleLock(TSaleDatasets& d) {
    TMyQuery q;
    q.SetConnection(&d.DM.MyConnection1);
    q.SQL().SetText("SELECT GET_LOCK(" + SaleLockName(d) + ", 10)");
    q.Open();
    if (q.Fields()[0]->AsInteger() != 1)
        throw EMyError(ER_LOCK_WAIT_TIMEOUT, "Lock wait timeout exceeded; try restarting transaction");
}

void ReleaseSaleLock(TSaleDatasets& d) { d.DM.MyConnection1.ExecSQL("DO RELEASE_LOCK(" + SaleLockName(d) + ")"); }

// Puts everything back after a failed or refused attempt: pending edits
// cancelled, the transaction rolled back (or the named lock let go), the
// lists read again. Never raises: the first error is the one that counts.
void Undo(TSaleDatasets& d, const OpenLists& lists, bool atomic) {
    for (TMyQuery* q : lists.list)
        if (q->State() == dsEdit || q->State() == dsInsert) q->Cancel();
    TMyConnection& c = d.DM.MyConnection1;
    try {
        if (atomic)
            c.ExecSQL("ROLLBACK");
        else
            ReleaseSaleLock(d);
    } catch (...) {
        // The link is gone, and the server has rolled the transaction back
        // (and freed the lock) with it. Let go of the dead link so that the
        // next action logs in afresh.
        try {
            c.Close();
        } catch (...) {}
    }
    try {
        if (c.Connected()) Reload(d, lists);
    } catch (...) {}
}

AnsiString LostLinkText(const EMyError& e) {
    return Ansi("A conexão com o servidor foi perdida (") + e.what() +
           Ansi("). Repita a operação: o programa se conecta de novo.");
}

}  // namespace

void ReloadSaleLists(TSaleDatasets& d) { Reload(d, OpenLists(d)); }

void RaiseNamingLostLink(TSaleDatasets& d, const EMyError& error) {
    if (!error.IsBrokenLink() && d.DM.MyConnection1.Connected()) throw error;
    throw EMyError(error.ErrorCode(), LostLinkText(error));
}

void ReturnStockToProducts(TSaleDatasets& d) {
    // Added to what is stored at this moment, never written as a total read
    // earlier: other registers keep selling the same products. The row is
    // the first of its code, as the product list holds it, found through
    // the code's index and written by its key, so the transaction locks that
    // one product only: an update that searched by code in key order would
    // lock every product before it and stop the other registers' sales
    // until this transaction ends. (The inner select is a derived table so
    // that servers read it before the update, the way they allow an update
    // to read its own table.) The statement is the product list's work, so
    // whoever watches that list's statements sees it.
    TMyQuery stock;
    stock.SetConnection(&d.DM.MyConnection1);
    stock.OnStatement = d.MyProduto.OnStatement;
    stock.SQL().SetText(
        "UPDATE Produto SET Quantidade = COALESCE(Quantidade, 0) + :Qt WHERE controle ="
        " (SELECT MIN(controle) FROM (SELECT controle FROM Produto WHERE CodigoProduto = :Codigoproduto) AS p)");
    for (d.MyItensSaida.First(); !d.MyItensSaida.Eof(); d.MyItensSaida.Next()) {
        // The product list follows the items: a product it does not hold is
        // skipped, as the operator saw it missing.
        const double code = d.MyItensSaida.FieldByName("Codigoproduto").AsFloat();
        d.MyProduto.SetIndexFieldNames("CODIGOPRODUTO");
        if (!d.MyProduto.Locate("CODIGOPRODUTO", TVariant::FromFloat(code), loCaseInsensitive)) continue;
        stock.ParamByName("Qt").SetAsFloat(d.MyItensSaida.FieldByName("Qt").AsFloat());
        stock.ParamByName("Codigoproduto").SetAsFloat(code);
        stock.Execute();
    }
    d.MyItensSaida.First();
}

void ReturnStockAndDeleteDetails(TSaleDatasets& d) {
    ReturnStockToProducts(d);
    for (TMyQuery* list : {&d.MyReceber, &d.MyItensSaida, &d.MyCaixa}) {
        list->First();
        while (!list->Eof()) list->Delete();
    }
}

TSaleWrites RunSaleWrites(TSaleDatasets& d, TProcessLog& log, const std::function<void()>& writes) {
    TSaleActionScope running(d);
    TMyConnection& c = d.DM.MyConnection1;
    bool atomic = false;
    try {
        atomic = d.TablesSupportTransactions();
    } catch (const EMyError& e) {
        RaiseNamingLostLink(d, e);
    }
    if (!atomic && !d.StepByStepLogged) {
        d.StepByStepLogged = true;
        log.Add(Ansi("Tabelas sem suporte a transação: as alterações são gravadas passo a passo"));
    }
    // Which lists to read again after a failure, noted now: a lost link
    // closes every dataset of the connection.
    const OpenLists lists(d);
    const AnsiString sale = d.LoadedSale;
    bool changed = false;
    try {
        RetryOnLockConflict(
            kSaleWriteAttempts,
            [&] {
                try {
                    if (atomic) {
                        // Read committed: the locking reads of the
                        // installments and cash book compare a text column
                        // with a number and so scan the whole table; under
                        // repeatable read that would lock every row and gap
                        // of it, and other registers could not record a sale
                        // until this one commits.
                        c.ExecSQL("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
                        c.ExecSQL("START TRANSACTION");
                    } else
                        TakeSaleLock(d);
                    if (!StoredSaleIsAsLoaded(d)) {
                        changed = true;
                        Undo(d, lists, atomic);
                        return;
                    }
                    writes();
                    if (atomic)
                        c.ExecSQL("COMMIT");
                    else
                        ReleaseSaleLock(d);
                } catch (...) {
                    Undo(d, lists, atomic);
                    throw;
                }
            },
            [&](const EMyError& e, int next) {
                // A short pause, longer each time and different for each
                // register, so that two registers (or two nodes of a
                // cluster) that collided do not collide again in step.
                thread_local std::minstd_rand jitter(std::random_device{}());
                std::this_thread::sleep_for(
                    std::chrono::milliseconds((20 + static_cast<int>(jitter() % 60)) * (next - 1)));
                log.Add("Nota " + sale + Ansi(": registro em uso por outro terminal (erro ") +
                        std::to_string(e.ErrorCode()) + "), nova tentativa " + std::to_string(next) + " de " +
                        std::to_string(kSaleWriteAttempts));
            });
    } catch (const EMyError& e) {
        RaiseNamingLostLink(d, e);
    }
    if (!changed) return TSaleWrites::Written;
    d.LoadedSale.clear();
    log.Add("Nota " + sale + Ansi(": alterada em outro terminal, nada foi gravado"));
    d.App.MessageBox(Ansi("Atenção"), "A venda " + sale + " foi alterada em outro terminal. Pesquise a nota novamente.",
                     TMsgDlgType::mtWarning);
    return TSaleWrites::ChangedElsewhere;
}

}  // namespace nota
