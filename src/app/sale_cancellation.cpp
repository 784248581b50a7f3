/*
 * Runs one cancellation from check to notice. The sale is first checked as still loaded and
 * confirmed, then written in one RunSaleWrites batch. Only after the writes succeed is the
 * operator told, the loaded sale cleared and the notice sent.
 */
#include "app/sale_cancellation.h"

#include "app/app_context.h"
#include "app/cancellation_notice.h"
#include "app/loaded_sale.h"
#include "app/process_log.h"
#include "app/sale_datasets.h"
#include "app/sale_writes.h"

namespace nota {

TCancelOutcome CancelSale(TSaleDatasets& d, TMailSender& mail, TProcessLog& log, const TNoticeContext& context,
                          const TCancelView& view) {
    // Held for the whole action; its destructor runs at every return and on an exception.
    TSaleActionScope running(d);
    ReconnectIfLost(d);
    if (!LoadedSaleIsCurrent(d)) return TCancelOutcome::Refused;
    const TNoticeValues notice = NoticeValuesFrom(d.MySaida);
    if (view.Confirm && !view.Confirm(notice)) return TCancelOutcome::Declined;

    const TSaleWrites written = RunSaleWrites(d, log, [&] {
        ReturnStockAndDeleteDetails(d);
        d.MySaida.Edit();
        d.MySaida.FieldByName("tipopagamento").SetAsString("CANCELADO");
        d.MySaida.Post();
    });
    // Returns before the clear, so the loaded sale is kept and nothing is announced or sent.
    if (written == TSaleWrites::ChangedElsewhere) return TCancelOutcome::ChangedElsewhere;
    // Nothing of the cancelled sale is left to act on.
    d.LoadedSale.clear();

    d.App.MessageBox(Ansi("Atenção"), Ansi("Operação Concluida com Sucesso"), TMsgDlgType::mtInformation);
    if (view.HideCancelButton) view.HideCancelButton();
    d.MySaida.SetActive(true);
    if (view.StartStatus) view.StartStatus("Aguarde um Momento, Por Favor !!!");
    SendCancellationNotice(mail, notice, context);
    if (view.SetStatus) view.SetStatus("Verifique se a Nota Foi Cancelada Corretamente !!!");
    return TCancelOutcome::Cancelled;
}

}  // namespace nota
