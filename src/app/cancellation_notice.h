// The notice that reports a cancelled (or deleted) sale by e-mail: composed
// from the sale row into the mail component, sent, and followed by the
// status handler, which logs each stage and records in saida.cancelado
// whether the notice went out.
//
// The sale number travels in the component's Tag: a background send works
// on a copy of the component that keeps the Tag, so when several notices
// are pending each status event names its own sale.
#pragma once

#include <cstdint>

#include "core/text.h"
#include "mail/mail_sender.h"

namespace nota {

class TDataSet;
class TMyConnection;
class TProcessLog;
struct TAdminSettings;

enum class TNoticeKind {
    Cancellation,  // "&Cancela Venda", sent in the background
    Deletion,      // deleting the sale row, sent in the calling thread
    // The deletion notice went out but the deletion was then undone: tells
    // the same recipients that the sale is still recorded. Sent in the
    // calling thread; its delivery does not touch saida.cancelado.
    DeletionUndone,
};

// The sale's values as the notice shows them, read from the current sale
// row before anything changes it.
struct TNoticeValues {
    int64_t Sale = 0;
    AnsiString SaleNumber;   // decimal digits
    AnsiString Customer;     // as stored
    AnsiString Plan;         // installment plan, as stored
    AnsiString IssueDate;    // short date format
    AnsiString Total;        // #,##0.00
    AnsiString Installment;  // #,##0.00
};
TNoticeValues NoticeValuesFrom(TDataSet& saida);

struct TNoticeContext {
    const TAdminSettings& Settings;
    AnsiString StoreName;  // sender display name of the cancellation notice
    AnsiString Operator;   // NomeUsuario
};

// Sets the transport values, sender, recipients, subject and both bodies,
// and the sale number in Tag (0 for kDeletionUndone: the status handler
// then marks no sale).
void ComposeNotice(TMailSender& mail, TNoticeKind kind, const TNoticeValues& values, const TNoticeContext& context);

// Composes the cancellation notice and hands it to a worker: returns at once.
void SendCancellationNotice(TMailSender& mail, const TNoticeValues& values, const TNoticeContext& context);

// The component's status handler: the log line of each stage and, when the
// delivery ends, the sale's `cancelado` ("S" delivered, "N" failed). A
// failing status statement is logged, never raised: the delivery result is
// then only in the log.
void NoticeStatus(TMailSender& AMail, TMailStatus aStatus, TMyConnection& connection, TProcessLog& log);

// `value` with &, <, >, " and ' written as HTML entities.
AnsiString HtmlEscaped(const AnsiString& value);

}  // namespace nota
