/*
 * Builds the questions asked before a sale or a detail row is removed, and deletes a detail row
 * once the operator answers yes. ListOf picks the installment or item list, and DescribeRow turns
 * that list's current row into text. DeleteDetailRow uses that text twice: in the question, and
 * again in the log line written after the delete.
 */
#include "app/sale_questions.h"

#include "app/app_context.h"
#include "app/cancellation_notice.h"
#include "app/process_log.h"
#include "app/sale_datasets.h"
#include "core/datetime.h"
#include "core/numfmt.h"

namespace nota {
namespace {

// Only mrYes counts as yes. With mrNo as the default, Enter or closing the dialog refuses.
bool AskYesNo(const TAppContext& app, const AnsiString& question) {
    return app.MessageBox(Ansi("Atenção"), question, TMsgDlgType::mtConfirmation, mbYesNo, mrNo) == mrYes;
}

// A missing field gives an empty text, not an error. Money and Date below do the same with 0,00
// and "sem data", so a list opened with other columns still yields a question.
AnsiString Text(TDataSet& ds, const char* field) {
    const TField* f = ds.FindField(field);
    return f ? Trim(f->AsString()) : AnsiString();
}

AnsiString Money(TDataSet& ds, const char* field) {
    const TField* f = ds.FindField(field);
    return FormatFloat("#,##0.00", f ? f->AsFloat() : 0.0);
}

AnsiString Date(TDataSet& ds, const char* field) {
    const TField* f = ds.FindField(field);
    return f && !f->IsNull() ? DateToStr(f->AsDateTime()) : AnsiString("sem data");
}

// The table's own key, so the log line points at exactly one stored row.
AnsiString Key(TDataSet& ds, const char* field) {
    const TField* f = ds.FindField(field);
    return f && !f->IsNull() ? AnsiString(field) + "=" + f->AsString() : AnsiString();
}

// Any value other than Installments selects the item list.
TMyQuery& ListOf(TSaleDatasets& d, TDetailList list) {
    return list == TDetailList::Installments ? d.MyReceber : d.MyItensSaida;
}

// "a parcela 11/1 da venda 11, vencimento 05/04/2024, R$ 617,25" and
// "o item CAMISA (produto 3, Qtd. 3,00, R$ 7,50) da venda 11".
AnsiString DescribeRow(TSaleDatasets& d, TDetailList list) {
    TMyQuery& q = ListOf(d, list);
    if (list == TDetailList::Installments)
        return Ansi("a parcela ") + Text(q, "Controles") + " da venda " + Text(q, "CodigoNota") + ", vencimento " +
               Date(q, "DataVenc") + ", R$ " + Money(q, "Valor");
    return "o item " + Text(q, "Produto") + " (produto " + Text(q, "Codigoproduto") + ", Qtd. " + Money(q, "Qt") +
           ", R$ " + Money(q, "Total") + ") da venda " + Text(q, "Codigonota");
}

}  // namespace

AnsiString SaleQuestionText(TSaleQuestion kind, const TNoticeValues& sale) {
    const char* verb = kind == TSaleQuestion::Cancel ? "Cancelar" : "Excluir";
    AnsiString text = AnsiString(verb) + " a venda " + sale.SaleNumber + " de " + Trim(sale.Customer);
    // Without an issue date the ", de ..." part is left out, giving "Excluir a venda 404 de
    // FULANO, R$ 146,90?".
    if (!sale.IssueDate.empty()) text += ", de " + sale.IssueDate;
    return text + ", R$ " + sale.Total + "?";
}

bool ConfirmSale(const TAppContext& app, TSaleQuestion kind, const TNoticeValues& sale) {
    return AskYesNo(app, SaleQuestionText(kind, sale));
}

AnsiString DetailRowQuestionText(TSaleDatasets& d, TDetailList list) { return "Excluir " + DescribeRow(d, list) + "?"; }

bool DeleteDetailRow(TSaleDatasets& d, TDetailList list, TProcessLog& log) {
    TMyQuery& q = ListOf(d, list);
    // A closed or empty list asks nothing and returns false.
    if (!q.Active() || q.IsEmpty()) return false;
    if (!AskYesNo(d.App, DetailRowQuestionText(d, list))) return false;
    // Read before the delete: the cursor moves to a neighbour afterwards.
    const bool installment = list == TDetailList::Installments;
    // Key is empty when the field is absent or null, and the log line then leaves out the
    // parentheses.
    const AnsiString key = Key(q, installment ? "Controle" : "Contador");
    const AnsiString row = DescribeRow(d, list);
    // If the delete raises, the error propagates before anything is logged.
    q.Delete();
    log.Add(Ansi(installment ? "Parcela excluída da tabela receber" : "Item excluído da tabela itenssaida") +
            (key.empty() ? AnsiString() : " (" + key + ")") + ": " + row + ", operador " + d.App.NomeUsuario());
    return true;
}

}  // namespace nota
