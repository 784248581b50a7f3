#include "app/sale_deletion.h"

#include "app/cancellation_notice.h"
#include "app/process_log.h"
#include "app/sale_datasets.h"
#include "app/sale_writes.h"
#include "core/dialogs.h"

namespace nota {
namespace {

void ReturnStock(TSaleDatasets& d) {
    for (d.MyItensSaida.First(); !d.MyItensSaida.Eof(); d.MyItensSaida.Next()) {
        // MyProduto follows the items, so it holds the current item's
        // product, or nothing when that product row is gone.
        d.MyProduto.SetIndexFieldNames("CODIGOPRODUTO");
        const double code = d.MyItensSaida.FieldByName("Codigoproduto").AsFloat();
        if (!d.MyProduto.Locate("CODIGOPRODUTO", TVariant::FromFloat(code), loCaseInsensitive)) continue;
        d.MyProduto.Edit();
        const double q = d.MyProduto.FieldByName("Quantidade").AsFloat();
        d.MyProduto.FieldByName("Quantidade").SetAsFloat(d.MyItensSaida.FieldByName("Qt").AsFloat() + q);
        d.MyProduto.Post();
    }
}

void DeleteAll(TMyQuery& q) {
    q.First();
    while (!q.Eof()) q.Delete();
}

// The busy indication lasts exactly as long as the delivery, also when it
// ends by raising.
class BusyScope {
public:
    explicit BusyScope(const TDeleteView& view) : view_(view) {
        if (view_.NoticeBusy) view_.NoticeBusy(true);
    }
    ~BusyScope() {
        if (view_.NoticeBusy) view_.NoticeBusy(false);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    const TDeleteView& view_;
};

}  // namespace

void MySaidaBeforeDelete(TSaleDatasets& d) {
    ReturnStock(d);
    DeleteAll(d.MyReceber);
    DeleteAll(d.MyItensSaida);
    DeleteAll(d.MyCaixa);
}

TDeleteOutcome DeleteSale(TSaleDatasets& d, TMailSender& mail, TProcessLog& log, const TNoticeContext& context,
                          const TDeleteView& view) {
    // The detail lists belong to the loaded sale; deleting another row of
    // the list would return one sale's stock and delete another's header.
    if (!LoadedSaleIsCurrent(d)) return TDeleteOutcome::kRefused;
    const TNoticeValues notice = NoticeValuesFrom(d.MySaida);
    if (view.Confirm && !view.Confirm(notice)) return TDeleteOutcome::kDeclined;
    {
        BusyScope busy(view);
        ComposeNotice(mail, TNoticeKind::kDeletion, notice, context);
        // In this thread: a failed delivery raises here, before any write.
        mail.SendMail(false);
    }
    // The cascade runs as the sale row's before-delete handler, so the row
    // and its dependants go in the same transaction.
    TDataSetNotifyEvent previous = d.MySaida.BeforeDelete;
    d.MySaida.BeforeDelete = [&d](TDataSet&) { MySaidaBeforeDelete(d); };
    try {
        RunSaleWrites(d, log, [&] { d.MySaida.Delete(); });
    } catch (...) {
        d.MySaida.BeforeDelete = previous;
        throw;
    }
    d.MySaida.BeforeDelete = previous;
    d.LoadedSale.clear();
    MessageBox(Ansi("Atenção"), Ansi("Operação Concluida com Sucesso"), TMsgDlgType::mtInformation);
    return TDeleteOutcome::kDeleted;
}

}  // namespace nota
