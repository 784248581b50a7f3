// The questions asked before anything is removed. Each names what it is
// about (the sale's number, customer, date and total; a detail row's own
// values) so that the operator can tell the row on screen from the one the
// keyboard reached, and each has "Não" as the default: a stray Enter or a
// stray accelerator never removes anything. Runs without a display: the
// questions go through the dialog service.
#pragma once

#include "core/text.h"

namespace nota {

class TAppContext;
class TProcessLog;
class TSaleDatasets;
struct TNoticeValues;

enum class TSaleQuestion {
    Cancel,  // "&Cancela Venda"
    Delete,  // the sale row's deletion from the sale list
};

// "Cancelar a venda 404 de FULANO, de 05/03/2024, R$ 146,90?" and its
// deletion twin.
AnsiString SaleQuestionText(TSaleQuestion kind, const TNoticeValues& sale);

// Asks; true only when the answer is "Sim".
bool ConfirmSale(const TAppContext& app, TSaleQuestion kind, const TNoticeValues& sale);

enum class TDetailList {
    Installments,  // MyReceber, table receber
    Items,         // MyItensSaida, table itenssaida
};

// The question about the list's current row.
AnsiString DetailRowQuestionText(TSaleDatasets& d, TDetailList list);

// The installment and item lists' own row deletion: asks about the current
// row, deletes it after "Sim" and writes a log line naming the table, the
// row and the operator. True when the row was deleted; an empty or
// closed list asks nothing. A failed delete raises with nothing logged.
bool DeleteDetailRow(TSaleDatasets& d, TDetailList list, TProcessLog& log);

}  // namespace nota
