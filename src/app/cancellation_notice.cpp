/*
 * Builds, sends and follows the e-mail notice of a sale. NoticeValuesFrom turns the current sale
 * row into display strings. ComposeNotice loads the mail component with the transport settings,
 * the recipients, an HTML body, a plain-text body and the sale number in Tag. NoticeStatus runs on
 * each stage the component reports: it writes a log line and, when a delivery ends, stores the
 * outcome in the sale's cancelado column, using the number read back from Tag.
 */
#include "app/cancellation_notice.h"

#include <string>

#include "app/printable_text.h"
#include "app/process_log.h"
#include "app/settings.h"
#include "core/datetime.h"
#include "core/exceptions.h"
#include "core/numfmt.h"
#include "db/connection.h"
#include "db/datasets.h"

namespace nota {
namespace {

constexpr char kSubject[] = "Cancelamento de Notas";
constexpr char kCrLf[] = "\r\n";

// The one place the notice sets its transport values.
void SetTransport(TMailSender& mail, const TAdminSettings& s) {
    mail.From = s.SmtpRemetente;
    mail.SetHost(s.SmtpHost);
    mail.SetUsername(s.SmtpUsuario);
    mail.SetPassword(s.SmtpSenha);
    mail.SetPort(s.PortaEmail);
    mail.SetSSL(s.Ssl);
    mail.SetTLS(s.Tls);
    // The settings keep the time-out in seconds and the component counts milliseconds, so 30
    // becomes 30000.
    mail.TimeOut = s.SmtpTimeout * 1000;
    mail.SetVerifyCert(s.SmtpVerificar);
    mail.SetCertificatePin(s.SmtpCertificado);
}

// What the delivery learnt about its link, once it has signed on: a refused
// login every time, the weaknesses of the set-up once per run.
void LogLink(const TMailSender& mail, TProcessLog& log) {
    // The refused-login text is logged as it comes. The two set-up warnings go through AddOnce
    // under keys of their own. The certificate warning names the fingerprint twice: once as seen,
    // and once as the value to set so that only that certificate is accepted.
    if (!mail.LoginProblem().empty()) log.Add("Aviso do email - " + mail.LoginProblem());
    if (mail.LoginWithoutTls())
        log.AddOnce("login-sem-tls", Ansi("Aviso: a senha do email foi enviada sem TLS (SSL=0 e TLS=0 em [GERAL])"));
    if (mail.CertificateUnchecked())
        log.AddOnce("certificado", Ansi("Aviso: o certificado do servidor de email não foi verificado (") +
                                       mail.CertificateFingerprint() +
                                       Ansi("); para aceitar só este: SMTPCERTIFICADO=") +
                                       mail.CertificateFingerprint() + Ansi(" em [CANCELAMENTO]"));
}

// Each row goes in as eight separate entries. cellTag opens the value cell with its own
// attributes, while the cell always closes with </td>. The value passes through PrintableText and
// then HtmlEscaped, so markup characters in stored text show as text.
void AddRow(std::vector<std::string>& html, const char* label, const char* cellTag, const AnsiString& value) {
    for (const AnsiString& entry :
         {AnsiString("<tr>"), AnsiString("<th align='left'>"), Ansi(label), AnsiString("</th>"), AnsiString(cellTag),
          HtmlEscaped(PrintableText(value)), AnsiString("</td>"), AnsiString("</tr>")})
        html.push_back(entry);
}

AnsiString ClockTime() { return TimeToStr(Now()); }
AnsiString ClockDate() { return DateToStr(Now()); }

void BuildHtml(std::vector<std::string>& html, TNoticeKind kind, const TNoticeValues& v, const TNoticeContext& c) {
    const bool cancel = kind == TNoticeKind::Cancellation;
    html.push_back(std::string("<html>") + kCrLf + "<head>" + kCrLf + kCrLf +
                   "  <meta http-equiv=\"content-type\" content=\"text/html; charset=ISO-8859-1\">" + kCrLf +
                   "</head>" + kCrLf + "<body text=\"#000000\" bgcolor=\"#FFFFFF\">" + kCrLf);
    // The cancellation notice is addressed to the first contact in the settings, escaped like the
    // rows; the other kinds carry a fixed addressee.
    html.push_back(cancel ? "<p><b>A/C.: " + HtmlEscaped(PrintableText(c.Settings.Contato1)) + "</b></p>"
                          : AnsiString("<p><b>A/C.: QUIRNEL</b></p>"));
    const AnsiString time = ClockTime();
    const AnsiString date = ClockDate();
    // There are three headings. The undone deletion says the sale is still recorded, the
    // cancellation gets a highlighted background and the deletion a plain line. Each carries the
    // current time and date.
    if (kind == TNoticeKind::DeletionUndone)
        html.push_back(Ansi("<p><b>A exclusão da venda ") + v.SaleNumber +
                       Ansi(" NÃO foi concluída: a venda continua registrada : ") + time + " - " + date + "</b></p>");
    else
        html.push_back(cancel
                           ? Ansi("<p style=\"color:#000000; background-color:#e2fd03;\"><b>Informações de "
                                  "Cancelamento da Venda : ") +
                                 time + " - " + date + "</b></p>"
                           : Ansi("<p><b>Informações da Cancelamento de Venda : ") + time + " - " + date + "</b></p>");
    html.push_back("<table>");
    AddRow(html, "Nº Documento", "<td>", v.SaleNumber);
    AddRow(html, "Nome Cliente :", "<td align='rigth'>", v.Customer);
    AddRow(html, "Desc.Parcelas : ", "<td>", v.Plan);
    AddRow(html, "Data de Emissão : ", "<td>", v.IssueDate);
    AddRow(html, "Valor Total Nota R$ :", "<td align='rigth'>", v.Total);
    // Only the cancellation notice shows the installment amount.
    if (cancel) AddRow(html, "Valor da Parcela R$ :", "<td align='rigth'>", v.Installment);
    AddRow(html, "Nome do Usuario :", "<td>", c.Operator);
    html.push_back("</table>");
    html.push_back("<br />");
    html.push_back(std::string("</body>") + kCrLf + "</html>" + kCrLf);
}

// The plain-text body repeats the HTML one as dotted label lines. Most entries end their own line
// with CRLF, and entries that hold only kCrLf give blank lines.
void BuildText(std::vector<std::string>& text, TNoticeKind kind, const TNoticeValues& v, const TNoticeContext& c) {
    const bool cancel = kind == TNoticeKind::Cancellation;
    // Stored values go in as text: a line break or other control byte in a
    // name must not add lines or codes of its own to the notice.
    text.push_back("A/C.: " + PrintableText(c.Settings.Contato1) + kCrLf);
    text.push_back("");
    const AnsiString time = ClockTime();
    const AnsiString date = ClockDate();
    if (kind == TNoticeKind::DeletionUndone)
        text.push_back(Ansi("A exclusão da venda ") + v.SaleNumber +
                       Ansi(" NÃO foi concluída: a venda continua registrada ") + time + " - " + date + kCrLf);
    else
        text.push_back(Ansi(cancel ? "Informações Cancelamento de Venda " : "Informações a Deleção ") + time + " - " +
                       date + kCrLf);
    text.push_back(std::string(66, '-'));
    text.push_back("Nome do Cliente .......................: " + PrintableText(v.Customer) + kCrLf);
    // The sale number, date and amounts were formatted from numbers by NoticeValuesFrom, so they
    // skip PrintableText.
    text.push_back(Ansi("NºDocumento ...........................: ") + v.SaleNumber + kCrLf);
    text.push_back("Parcelas ..............................: " + PrintableText(v.Plan) + kCrLf);
    text.push_back(kCrLf);
    text.push_back(Ansi("Data de Emissão .......................: ") + v.IssueDate + kCrLf);
    text.push_back("Valor Total Nota R$ .............,.....: " + v.Total + kCrLf);
    if (cancel) text.push_back("Valor Parcela Nota R$ .............,.....: " + v.Installment + kCrLf);
    text.push_back(kCrLf);
    text.push_back("Nome do Usuario .......................: " + c.Operator + kCrLf);
    text.push_back(kCrLf);
}

}  // namespace

// The output is never shorter than the input, hence the reserve. Both quote marks are escaped, so
// the result can stand in element text or in an attribute quoted either way. For example, A & 'B'
// becomes A &amp; &#39;B&#39;.
AnsiString HtmlEscaped(const AnsiString& value) {
    AnsiString out;
    out.reserve(value.size());
    for (char ch : value) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += ch;
        }
    }
    return out;
}

TNoticeValues NoticeValuesFrom(TDataSet& saida) {
    TNoticeValues v;
    // Codigonota is read as a float and truncated: 1234.0 gives Sale 1234 and SaleNumber "1234".
    v.Sale = static_cast<int64_t>(saida.FieldByName("Codigonota").AsFloat());
    v.SaleNumber = IntToStr(v.Sale);
    v.Customer = saida.FieldByName("Cliente").AsString();
    v.Plan = saida.FieldByName("Descparcela").AsString();
    const TField& data = saida.FieldByName("Data");
    // A null date gives an empty string rather than a conversion of the null value.
    v.IssueDate = data.IsNull() ? AnsiString() : DateToStr(data.AsDateTime());
    // Formats with thousands grouping and two decimals: 1234.5 becomes 1,234.50 in the marks
    // FormatFloat uses.
    v.Total = FormatFloat("#,##0.00", saida.FieldByName("Total").AsFloat());
    v.Installment = FormatFloat("#,##0.00", saida.FieldByName("Parcela").AsFloat());
    return v;
}

void ComposeNotice(TMailSender& mail, TNoticeKind kind, const TNoticeValues& values, const TNoticeContext& context) {
    const TAdminSettings& s = context.Settings;
    SetTransport(mail, s);
    mail.FromName = kind == TNoticeKind::Cancellation ? context.StoreName : AnsiString("CANCELAMENTO DE NOTAS");
    mail.Subject = kSubject;

    // The recipient list is emptied first so that no earlier recipients stay. The first address is
    // added unconditionally; the second and third only when set.
    mail.Header().ToList.clear();
    mail.AddRecipient(s.Email1, s.Contato1);
    if (!s.Email2.empty()) mail.AddRecipient(s.Email2, s.Contato2);
    if (!s.Email3.empty()) mail.AddRecipient(s.Email3, s.Contato3);
    mail.IsHTML = true;

    // BuildHtml and BuildText only append, so both bodies are emptied first.
    mail.HtmlBody.clear();
    mail.TextBody.clear();
    BuildHtml(mail.HtmlBody, kind, values, context);
    BuildText(mail.TextBody, kind, values, context);
    mail.Tag = kind == TNoticeKind::DeletionUndone ? 0 : static_cast<intptr_t>(values.Sale);
}

void SendCancellationNotice(TMailSender& mail, const TNoticeValues& values, const TNoticeContext& context) {
    // Everything is composed on the calling thread before SendMail starts the delivery.
    ComposeNotice(mail, TNoticeKind::Cancellation, values, context);
    mail.SendMail(true);
}

// The start stages log the subject. pmsStartSends also logs the link warnings, since the sign-on
// has happened by then. The configuration and login stages share one line, and unlisted statuses
// are ignored.
void NoticeStatus(TMailSender& AMail, TMailStatus aStatus, TMyConnection& connection, TProcessLog& log) {
    // Every line names the sale, so that with several notices on their way
    // the log (and the daily file) tells which one ended how.
    const AnsiString sale = IntToStr(static_cast<int64_t>(AMail.Tag));
    // The undone deletion's notice marks no sale (Tag 0): its lines name none.
    const AnsiString ofSale = AMail.Tag == 0 ? AnsiString() : AnsiString(" - venda " + sale);
    // flag is set only on the done and failed paths; every other path returns first. Trace: with
    // Tag 1234, pmsDone logs "Email enviado com sucesso - Cancelamento de Notas - venda 1234" and
    // then sets cancelado to 'S' for Codigonota 1234.
    const char* flag = nullptr;
    switch (aStatus) {
        case pmsStartProcess:
        case pmsStartSends:
            log.Add("Iniciando envio do email..." + AMail.Subject + ofSale);
            if (aStatus == pmsStartSends) LogLink(AMail, log);
            return;
        case pmsConfigHeaders:
        case pmsAddingMimeParts:
        case pmsLoginSMTP: log.Add("Configurando envio de email" + ofSale); return;
        case pmsDone:
            log.Add("Email enviado com sucesso - " + AMail.Subject + ofSale);
            flag = "S";
            break;
        case pmsError:
            // Stopped by the operator before it left: nothing was sent and
            // nothing is marked, the sale stays as it was.
            if (AMail.Stopped()) {
                log.Add("Envio do email interrompido pelo operador - " + AMail.Subject + ofSale);
                return;
            }
            log.Add("Erro ao enviar email - " + AMail.Subject + ofSale + ": " + AMail.LastError());
            flag = "N";
            break;
        default: return;
    }
    // A notice that marks no sale (the undone deletion's) ends here.
    if (AMail.Tag == 0) return;
    try {
        // The mark is written after the log line, so the outcome is already logged even when this
        // update raises.
        connection.ExecSQL(std::string("Update Saida set cancelado='") + flag + "' Where Codigonota= " + sale);
    } catch (const std::exception& e) {
        // The delivery ended either way; the store learns its outcome from
        // the log when the mark cannot be written.
        log.Add("Nota " + sale + Ansi(": situação do email não gravada - ") + e.what());
    }
}

}  // namespace nota
