#include "app/sale_deletion.h"

#include <exception>
#include <string>

#include "app/app_context.h"
#include "app/cancellation_notice.h"
#include "app/data_module.h"
#include "app/loaded_sale.h"
#include "app/process_log.h"
#include "app/sale_datasets.h"
#include "app/sale_writes.h"
#include "db/lock_retry.h"

namespace nota {
namespace {

// The busy indication lasts exactly as long as the delivery, also when it
// ends by raising.
class BusyScope {
public:
    BusyScope(const TDeleteView& view, TMailSender& sending, bool stoppable) : view_(view) {
        if (view_.NoticeBusy) view_.NoticeBusy(&sending, stoppable);
    }
    ~BusyScope() {
        if (view_.NoticeBusy) view_.NoticeBusy(nullptr, false);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    const TDeleteView& view_;
};

// The sale's cancelado as stored before the notice, as a literal ready to be
// written back ("NULL" when it had none).
AnsiString StoredCancelado(TSaleDatasets& d) {
    TMyQuery q;
    q.SetConnection(&d.DM.MyConnection1);
    q.SQL().SetText("SELECT cancelado FROM saida WHERE Codigonota = " + d.LoadedSale);
    q.Open();
    if (q.IsEmpty() || q.Fields()[0]->IsNull()) return "NULL";
    const AnsiString v = q.Fields()[0]->AsString();
    // The column holds one letter; anything else is not ours to copy back.
    return v == "S" || v == "N" ? "'" + v + "'" : AnsiString("NULL");
}

// The notice said the sale was deleted, and it was not: put cancelado back
// as it was, and tell the same recipients that the sale is still recorded.
// Every step is logged; none raises, so the operator learns the first error.
void NoticeWentOutButDeletionUndone(TSaleDatasets& d, TMailSender& mail, TProcessLog& log,
                                    const TNoticeContext& context, const TDeleteView& view, const TNoticeValues& notice,
                                    const AnsiString& cancelado, const AnsiString& reason) {
    const AnsiString sale = notice.SaleNumber;
    log.Add("Nota " + sale + Ansi(": o aviso de exclusão foi enviado, mas a exclusão foi desfeita - ") + reason);
    try {
        d.DM.MyConnection1.ExecSQL("Update Saida set cancelado=" + cancelado + " Where Codigonota= " + sale);
    } catch (const std::exception& e) {
        log.Add("Nota " + sale + Ansi(": situação do email não restaurada - ") + e.what());
    }
    TMailSender second;
    second.Assign(&mail);
    ComposeNotice(second, TNoticeKind::DeletionUndone, notice, context);
    try {
        BusyScope busy(view, second, false);
        second.SendMail(false);
    } catch (const std::exception&) {
        // The status handler has logged the failed delivery.
    }
}

}  // namespace

void MySaidaBeforeDelete(TSaleDatasets& d) { ReturnStockAndDeleteDetails(d); }

TDeleteOutcome DeleteSale(TSaleDatasets& d, TMailSender& mail, TProcessLog& log, const TNoticeContext& context,
                          const TDeleteView& view) {
    TSaleActionScope running(d);
    ReconnectIfLost(d);
    // The detail lists belong to the loaded sale; deleting another row of
    // the list would return one sale's stock and delete another's header.
    if (!LoadedSaleIsCurrent(d)) return TDeleteOutcome::Refused;
    // The question comes before the check against the store, so that the
    // check is as close to the notice as it can be however long the
    // operator takes to answer.
    const TNoticeValues notice = NoticeValuesFrom(d.MySaida);
    if (view.Confirm && !view.Confirm(notice)) return TDeleteOutcome::Declined;
    // A sale another register has changed gets no notice at all. (Read
    // again under lock with the writes: this only spares a wrong notice.)
    bool unchanged = false;
    try {
        unchanged = StoredSaleIsAsLoaded(d);
    } catch (const EMyError& e) {
        RaiseNamingLostLink(d, e);
    }
    if (!unchanged) {
        const AnsiString sale = d.LoadedSale;
        d.LoadedSale.clear();
        ReloadSaleLists(d);
        d.App.MessageBox(Ansi("Atenção"),
                         "A venda " + sale + " foi alterada em outro terminal. Pesquise a nota novamente.",
                         TMsgDlgType::mtWarning);
        return TDeleteOutcome::ChangedElsewhere;
    }
    const AnsiString cancelado = StoredCancelado(d);
    {
        ComposeNotice(mail, TNoticeKind::Deletion, notice, context);
        BusyScope busy(view, mail, true);
        // In this thread: a failed delivery raises here, before any write.
        try {
            mail.SendMail(false);
        } catch (...) {
            if (!mail.Stopped()) throw;
        }
    }
    if (mail.Stopped()) {
        log.Add("Nota " + notice.SaleNumber +
                Ansi(": exclusão cancelada pelo operador durante o envio do aviso; "
                     "nada foi alterado"));
        return TDeleteOutcome::Stopped;
    }
    // The cascade runs as the sale row's before-delete handler, so the row
    // and its dependants go in the same transaction.
    TDataSetNotifyEvent previous = d.MySaida.BeforeDelete;
    d.MySaida.BeforeDelete = [&d](TDataSet&) { MySaidaBeforeDelete(d); };
    TSaleWrites written;
    try {
        written = RunSaleWrites(d, log, [&] { d.MySaida.Delete(); });
    } catch (const std::exception& e) {
        d.MySaida.BeforeDelete = previous;
        const AnsiString reason = e.what();
        NoticeWentOutButDeletionUndone(d, mail, log, context, view, notice, cancelado, reason);
        throw Exception(Ansi("O aviso de exclusão da venda ") + notice.SaleNumber +
                        Ansi(" foi enviado, mas a exclusão foi desfeita e a venda continua registrada. "
                             "Um segundo aviso foi enviado aos mesmos destinatários.\n\n") +
                        reason);
    }
    d.MySaida.BeforeDelete = previous;
    if (written == TSaleWrites::ChangedElsewhere) {
        NoticeWentOutButDeletionUndone(d, mail, log, context, view, notice, cancelado,
                                       Ansi("a venda foi alterada em outro terminal"));
        return TDeleteOutcome::ChangedElsewhere;
    }
    d.LoadedSale.clear();
    d.App.MessageBox(Ansi("Atenção"), Ansi("Operação Concluida com Sucesso"), TMsgDlgType::mtInformation);
    return TDeleteOutcome::Deleted;
}

}  // namespace nota
