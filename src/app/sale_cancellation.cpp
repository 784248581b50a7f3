#include "app/sale_cancellation.h"

#include "app/cancellation_notice.h"
#include "app/process_log.h"
#include "app/sale_datasets.h"
#include "app/sale_writes.h"
#include "core/dialogs.h"

namespace nota {
namespace {

// Each item's quantity goes back to its product; a product that no longer
// exists is skipped (editing the empty detail would create one).
void ReturnStock(TSaleDatasets& d) {
    d.MyItensSaida.First();
    while (!d.MyItensSaida.Eof()) {
        d.MyProduto.SetIndexFieldNames("CODIGOPRODUTO");
        const double code = d.MyItensSaida.FieldByName("Codigoproduto").AsFloat();
        if (d.MyProduto.Locate("CODIGOPRODUTO", TVariant::FromFloat(code), loCaseInsensitive)) {
            d.MyProduto.Edit();
            const double q = d.MyProduto.FieldByName("Quantidade").AsFloat();
            d.MyProduto.FieldByName("Quantidade").SetAsFloat(d.MyItensSaida.FieldByName("Qt").AsFloat() + q);
            d.MyProduto.Post();
        }
        d.MyItensSaida.Next();
    }
    d.MyItensSaida.First();
}

void DeleteAll(TMyQuery& q) {
    while (!q.Eof()) q.Delete();
}

}  // namespace

TCancelOutcome CancelSale(TSaleDatasets& d, TMailSender& mail, TProcessLog& log, const TNoticeContext& context,
                          const TCancelView& view) {
    if (!LoadedSaleIsCurrent(d)) return TCancelOutcome::kRefused;
    const TNoticeValues notice = NoticeValuesFrom(d.MySaida);
    if (view.Confirm && !view.Confirm(notice)) return TCancelOutcome::kDeclined;

    RunSaleWrites(d, log, [&] {
        ReturnStock(d);
        DeleteAll(d.MyReceber);
        DeleteAll(d.MyItensSaida);
        DeleteAll(d.MyCaixa);
        d.MySaida.Edit();
        d.MySaida.FieldByName("tipopagamento").SetAsString("CANCELADO");
        d.MySaida.Post();
    });
    // Nothing of the cancelled sale is left to act on.
    d.LoadedSale.clear();

    MessageBox(Ansi("Atenção"), Ansi("Operação Concluida com Sucesso"), TMsgDlgType::mtInformation);
    if (view.HideCancelButton) view.HideCancelButton();
    d.MySaida.SetActive(true);
    if (view.StartStatus) view.StartStatus("Aguarde um Momento, Por Favor !!!");
    SendCancellationNotice(mail, notice, context);
    if (view.SetStatus) view.SetStatus("Verifique se a Nota Foi Cancelada Corretamente !!!");
    return TCancelOutcome::kCancelled;
}

}  // namespace nota
