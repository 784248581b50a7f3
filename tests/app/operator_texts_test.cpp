// The operator's texts that need no database: the sentence before an
// error, the status bar's rules for notices, the questions' wording and
// which search Enter runs.
#include <gtest/gtest.h>

#include "app/cancellation_notice.h"
#include "app/error_texts.h"
#include "app/sale_lookup.h"
#include "app/sale_questions.h"
#include "app/settings.h"
#include "app/status_line.h"
#include "core/exceptions.h"
#include "db/wire/errors.h"

namespace nota {
namespace {

TAdminSettings Store() {
    TAdminSettings s;
    s.Servidor = "10.0.0.5";
    s.PortaServidor = 3307;
    s.Banco = "loja";
    s.SmtpHost = "smtp.loja.test";
    s.PortaEmail = "465";
    return s;
}

TEST(ErrorPreface, SaysWhatFailedAndWhereItIsSet) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* starts;    // UTF-8
        const char* mentions;  // UTF-8
    };
    // The cases cover server codes 2003, 2013, 1045, 1049 and 1146, a mail Exception and a plain
    // Exception. An empty mentions always matches, because find of an empty string returns 0.
    const Case cases[] = {
        {"refused connection", [] { throw EMyError(2003, "Can't connect to MySQL server on '10.0.0.5' (10061)"); },
         "Não foi possível conectar ao banco de dados (servidor 10.0.0.5, porta 3307).",
         "SERVIDOR e PORTA da seção [LOCAL] do Admin.ini"},
        {"lost connection", [] { throw EMyError(2013, "Lost connection to MySQL server during query"); },
         "A conexão com o banco de dados (servidor 10.0.0.5, porta 3307) foi perdida.", "[LOCAL]"},
        {"wrong password", [] { throw EMyError(1045, "\r\n#28000Access denied for user 'root'"); },
         "O banco de dados (servidor 10.0.0.5, porta 3307) recusou o usuário.", "DBUSUARIO e DBSENHA"},
        {"unknown database", [] { throw EMyError(1049, "\r\n#42000Unknown database 'loja'"); },
         "O banco \"loja\" não existe no servidor 10.0.0.5, porta 3307.", "BANCO da seção [LOCAL]"},
        {"other server error", [] { throw EMyError(1146, "\r\n#42S02Table 'loja.saida' doesn't exist"); },
         "O banco de dados (servidor 10.0.0.5, porta 3307) recusou a operação.", ""},
        {"mail", [] { throw Exception("SMTP Error: Unable to Login."); },
         "O aviso por e-mail não foi enviado (servidor de e-mail smtp.loja.test, porta 465).", "SMTPHOST"},
        {"anything else", [] { throw Exception("List index out of bounds (3)"); }, "A operação não foi concluída.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
            // Reached only if raise returned without throwing.
            FAIL();
        } catch (const std::exception& e) {
            // The error is caught as std::exception, so both EMyError and Exception must derive
            // from it to reach ErrorPreface here.
            const AnsiString preface = ErrorPreface(e, Store());
            // rfind starting at position 0 only matches at the start, so this checks that the
            // preface begins with the expected sentence.
            EXPECT_EQ(preface.rfind(Ansi(c.starts), 0), 0u) << Cp1252ToUtf8(preface);
            EXPECT_NE(preface.find(Ansi(c.mentions)), std::string::npos) << Cp1252ToUtf8(preface);
            // The original text follows unchanged.
            EXPECT_EQ(WithPreface(preface, e.what()), preface + "\n\n" + e.what());
        }
    }
}

TEST(ErrorPreface, PrintErrorsPointAtTheQueueOrThePort) {
    EXPECT_NE(PrintErrorPreface("Error 1280 - No such file or directory").find(Ansi("fila da impressora")),
              std::string::npos);
    EXPECT_NE(PrintErrorPreface("Erro #03 - I/O 5 LPT1 - Input/output error").find(Ansi("porta")), std::string::npos);
    // An error that points at neither the queue nor the port gets only the general sentence.
    EXPECT_EQ(PrintErrorPreface(Ansi("Erro #01 - (ABRIR) Relatório já foi aberto...")),
              Ansi("A impressão não foi concluída."));
    // With an empty preface the text is returned alone, with no leading blank lines.
    EXPECT_EQ(WithPreface("", "texto"), "texto");
}

// The status bar through a run of events: what it shows after each.
TEST(StatusLine, NoticeOutcomesAndSearches) {
    using M = TStatusLine::TMode;
    struct Step {
        const char* name;
        std::function<void(TStatusLine&)> event;
        M mode;
        const char* text;  // UTF-8; nullptr: not checked
    };
    // The steps share one TStatusLine, so each expectation depends on all earlier events. Blinking
    // survives the notice starting, SetText and a search made while the notice is still on its
    // way. The later delivery then hides it. Reordering steps changes what each one should show.
    const Step steps[] = {
        {"start", [](TStatusLine&) {}, M::Hidden, nullptr},
        {"cancelled", [](TStatusLine& s) { s.StartBlinking("Aguarde um Momento, Por Favor !!!"); }, M::Blinking,
         "Aguarde um Momento, Por Favor !!!"},
        {"notice leaves", [](TStatusLine& s) { s.NoticeEvent(pmsStartProcess, 404, ""); }, M::Blinking, nullptr},
        {"stored", [](TStatusLine& s) { s.SetText("Verifique se a Nota Foi Cancelada Corretamente !!!"); }, M::Blinking,
         "Verifique se a Nota Foi Cancelada Corretamente !!!"},
        {"search while on its way", [](TStatusLine& s) { s.SearchStarted(); }, M::Blinking, nullptr},
        {"delivered after that search", [](TStatusLine& s) { s.NoticeEvent(pmsDone, 404, ""); }, M::Hidden, nullptr},
        {"second cancellation", [](TStatusLine& s) { s.StartBlinking("Aguarde"); }, M::Blinking, nullptr},
        {"its notice leaves", [](TStatusLine& s) { s.NoticeEvent(pmsStartSends, 405, ""); }, M::Blinking, nullptr},
        {"refused", [](TStatusLine& s) { s.NoticeEvent(pmsError, 405, "SMTP Error: Unable to send MailTo.\r\n550 x"); },
         M::Warning, "Aviso da venda 405 NÃO enviado: SMTP Error: Unable to send MailTo.  550 x"},
        {"the stored text does not cover it", [](TStatusLine& s) { s.SetText("Verifique"); }, M::Warning,
         "Aviso da venda 405 NÃO enviado: SMTP Error: Unable to send MailTo.  550 x"},
        {"busy, then back to the warning",
         [](TStatusLine& s) {
             // Busy replaces the line only for its duration; EndBusy brings back the pending
             // warning unchanged.
             s.BeginBusy("Enviando");
             s.EndBusy();
         },
         M::Warning, "Aviso da venda 405 NÃO enviado: SMTP Error: Unable to send MailTo.  550 x"},
        {"next search", [](TStatusLine& s) { s.SearchStarted(); }, M::Hidden, nullptr},
        {"deletion notice fails while busy",
         [](TStatusLine& s) {
             // A failure reported while busy is still kept. With an empty message, the warning
             // ends at "NÃO enviado" with nothing after a colon.
             s.BeginBusy("Enviando");
             s.NoticeEvent(pmsStartProcess, 406, "");
             s.NoticeEvent(pmsError, 406, "");
             s.EndBusy();
         },
         M::Warning, "Aviso da venda 406 NÃO enviado"},
        {"delivered, no search since: keeps blinking",
         [](TStatusLine& s) {
             // A search made before the blinking starts does not count, so the delivery that
             // follows leaves the line blinking.
             s.SearchStarted();
             s.StartBlinking("Verifique");
             s.NoticeEvent(pmsStartProcess, 407, "");
             s.NoticeEvent(pmsDone, 407, "");
         },
         M::Blinking, "Verifique"},
        {"then a search ends it", [](TStatusLine& s) { s.SearchStarted(); }, M::Hidden, nullptr},
    };
    // In the refused step the message "MailTo.\r\n550 x" comes back as "MailTo.  550 x", with the
    // CR and LF each turned into a space.
    TStatusLine status;
    int changes = 0;
    // Changes are only required to be non-zero overall, not counted per step.
    status.OnChange = [&] { ++changes; };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.event(status);
        EXPECT_EQ(status.Mode(), step.mode);
        if (step.text) {
            EXPECT_EQ(status.Text(), Ansi(step.text));
        }
    }
    EXPECT_GT(changes, 0);
}

TEST(SaleQuestions, NameTheSale) {
    TNoticeValues v;
    v.SaleNumber = "404";
    // The trailing space is trimmed, as the expected "FULANO," shows.
    v.Customer = "FULANO ";
    v.IssueDate = "05/03/2024";
    v.Total = "146,90";
    EXPECT_EQ(SaleQuestionText(TSaleQuestion::Cancel, v), "Cancelar a venda 404 de FULANO, de 05/03/2024, R$ 146,90?");
    EXPECT_EQ(SaleQuestionText(TSaleQuestion::Delete, v), "Excluir a venda 404 de FULANO, de 05/03/2024, R$ 146,90?");
    // Without a date the whole ", de DATE" part is dropped, not left empty.
    v.IssueDate.clear();  // a sale without a date
    EXPECT_EQ(SaleQuestionText(TSaleQuestion::Cancel, v), "Cancelar a venda 404 de FULANO, R$ 146,90?");
}

TEST(SearchBox, EnterSearchesByNumberOnlyForDigits) {
    struct Case {
        const char* typed;
        bool byNumber;
    };
    // Surrounding spaces are ignored, and empty or blank input counts as a search by number. A
    // sign, a comma or any letter makes it a search by text.
    for (const Case& c : {Case{"404", true}, Case{" 404 ", true}, Case{"", true}, Case{"   ", true}, Case{"40A", false},
                          Case{"FULANO", false}, Case{"4,5", false}, Case{"-4", false}}) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SearchesByNumber(c.typed), c.byNumber);
    }
}

}  // namespace
}  // namespace nota
