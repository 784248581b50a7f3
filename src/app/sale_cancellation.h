// "&Cancela Venda": gives the loaded sale's quantities back to stock,
// deletes its installments, items and cash-book entries and marks the sale
// "CANCELADO", all in one transaction where the tables allow it; then tells
// the operator, and sends the cancellation notice in the background. The
// notice is read from the sale row before the mark (the marked row leaves
// the list) and sent only once the writes are committed. Runs without a
// display: the window's part comes in through TCancelView.
#pragma once

#include <functional>

#include "core/text.h"

namespace nota {

class TMailSender;
class TProcessLog;
class TSaleDatasets;
struct TNoticeContext;
struct TNoticeValues;

struct TCancelView {
    // Asked with the sale's values before anything changes; false ends the
    // action with nothing changed. Unset: no question (tools, tests).
    std::function<bool(const TNoticeValues& sale)> Confirm;
    std::function<void()> HideCancelButton;
    // Starts the blinking status text and shows `text`.
    std::function<void(const AnsiString& text)> StartStatus;
    std::function<void(const AnsiString& text)> SetStatus;
};

enum class TCancelOutcome {
    Refused,           // the sale list stands on another sale: nothing changed
    Declined,          // the operator answered "Não": nothing changed
    ChangedElsewhere,  // another register changed the sale first: nothing changed, no notice
    Cancelled,         // stored, and the notice is on its way
};

// An error of the writes leaves by an exception after everything has been
// rolled back and the lists read again; no notice is sent then.
TCancelOutcome CancelSale(TSaleDatasets& d, TMailSender& mail, TProcessLog& log, const TNoticeContext& context,
                          const TCancelView& view);

}  // namespace nota
