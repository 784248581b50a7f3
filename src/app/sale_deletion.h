// Deleting the sale row from the sale list (the grid's Ctrl+Shift+Delete,
// confirmed with OK): the deletion notice goes out first, in the calling
// thread, and only once it is delivered are the loaded sale's stock given
// back and its installments, items, cash-book entries and sale row deleted,
// all in one transaction where the tables allow it. Runs without a display:
// the window's part comes in through TDeleteView.
#pragma once

#include <functional>

namespace nota {

class TMailSender;
class TProcessLog;
class TSaleDatasets;
struct TNoticeContext;
struct TNoticeValues;

struct TDeleteView {
    // Asked with the sale's values before the notice leaves; false ends the
    // deletion with nothing changed. Unset: no question (tools, tests).
    std::function<bool(const TNoticeValues& sale)> Confirm;
    // Called with the sending component when a notice starts being
    // delivered in this thread, and with nullptr once the delivery has
    // ended either way; the window shows the stage meanwhile. `stoppable`:
    // the operator may stop it (the component's Stop) - the deletion's
    // notice, sent before anything is written. The second notice of an
    // undone deletion is not: the managers must learn the sale is still
    // recorded.
    std::function<void(TMailSender* sending, bool stoppable)> NoticeBusy;
};

enum class TDeleteOutcome {
    Refused,   // the sale list stands on another sale than the loaded one: nothing changed
    Declined,  // the operator answered "Não": nothing changed
    // Another register changed the sale first: nothing changed. When this
    // was found after the notice went out, cancelado is as before and a
    // second notice says the sale is still recorded.
    ChangedElsewhere,
    Stopped,  // the operator stopped the notice before it left: nothing changed
    Deleted,  // the notice went out and everything is deleted and committed
};

// MySaida's before-delete work: each item's quantity back to its product
// (an item whose product row no longer exists is skipped: editing the empty
// detail would create a product row), then every installment, item and
// cash-book row of the loaded sale deleted.
void MySaidaBeforeDelete(TSaleDatasets& d);

// The whole deletion of the row the sale list stands on. A failed delivery
// raises the mail component's error with nothing changed (the status
// handler has written cancelado 'N'); a delivery the operator stopped
// before the message left changes nothing at all and is logged. A failed write, after the notice went
// out, rolls everything back, reads the lists again, puts cancelado back as
// it was, sends a second notice saying the deletion did not complete and
// raises an error that says so. On success the operator is told "Operação
// Concluida com Sucesso" after the commit.
TDeleteOutcome DeleteSale(TSaleDatasets& d, TMailSender& mail, TProcessLog& log, const TNoticeContext& context,
                          const TDeleteView& view);

}  // namespace nota
