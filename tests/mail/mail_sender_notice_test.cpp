// The cancellation notice's kind of message (HTML with a plain-text
// alternative, three recipients, implicit TLS) delivered in the calling
// thread and in the background: the server gets exactly the message the
// MIME classes compose for it, and a mail reader finds what was meant.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/text.h"
#include "support/fake_smtp_peer.h"
#include "mail/mail.h"
#include "mail/mime/mime.h"
#include "mail/transport/transport.h"
#include "support/mail_sender_fixture.h"
#include "support/mime_notice_fixture.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

using test::EventLog;
using test::FakeSmtpConfig;
using test::FakeSmtpServer;
using test::Json;
using test::Lines;

enum class Mode { Blocking, Background };

const char* Name(Mode mode) { return mode == Mode::Blocking ? "blocking" : "background"; }

std::vector<std::string> ToAnsi(const std::vector<std::string>& utf8) {
    std::vector<std::string> out;
    for (const std::string& s : utf8) out.push_back(Ansi(s));
    return out;
}

// The notice with a third recipient given by address alone, as the
// application adds an address whose contact name is empty.
test::Notice ThreeRecipientNotice() {
    test::Notice notice = test::CancellationNotice();
    notice.to.push_back("auditoria@exemplo.com.br");
    return notice;
}

void FillNotice(TMailSender& mail, const test::Notice& n) {
    mail.SetSSL(true);
    mail.From = n.fromAddress;
    mail.FromName = Ansi(n.fromName);
    mail.Subject = "Cancelamento de Notas";
    mail.Header().ToList.clear();
    mail.AddRecipient("gerente@exemplo.com.br", Ansi("João Gerente"));
    mail.AddRecipient("financeiro@exemplo.com.br", "Financeiro");
    mail.AddRecipient("auditoria@exemplo.com.br", "");
    mail.IsHTML = true;
    mail.HtmlBody = ToAnsi(n.html);
    mail.TextBody = ToAnsi(n.text);
}

// Sends in `mode`; returns the message of an exception that came out.
std::string Send(TMailSender& mail, Mode mode) {
    if (mode == Mode::Background) {
        test::PumpedUi ui;
        mail.SendMail(true);
        EXPECT_TRUE(ui.PumpUntilIdle());
        return "(no error)";
    }
    return ErrorOf([&] { mail.SendMail(false); });
}

TEST(MailSenderNotice, DeliveredInBothModesAsComposed) {
    for (Mode mode : {Mode::Blocking, Mode::Background}) {
        SCOPED_TRACE(Name(mode));
        const test::Notice notice = ThreeRecipientNotice();
        TMimeMessage expected;
        test::ComposeNotice(expected, notice);

        FakeSmtpConfig config;
        config.security = FakeSmtpConfig::ImplicitTls;
        FakeSmtpServer server(config);
        TMailSender mail;
        Aim(mail, server);
        FillNotice(mail, notice);
        mail.Header().Date = expected.Header.Date;  // so both carry one Date
        EventLog log;
        log.Attach(mail);

        EXPECT_EQ(Send(mail, mode), "(no error)");

        EXPECT_EQ(log.Texts(), test::FullSendEvents());
        EXPECT_TRUE(server.UsedTls());
        EXPECT_EQ(test::CommandsOf(server, "RCPT"),
                  (Lines{"RCPT TO:<gerente@exemplo.com.br>", "RCPT TO:<financeiro@exemplo.com.br>",
                         "RCPT TO:<auditoria@exemplo.com.br>"}));
        const Lines messages = server.Messages();
        ASSERT_EQ(messages.size(), 1u);
        // Every message gets a Message-ID of its own, under the sender's
        // domain, right after the mailer line; otherwise it is as composed.
        Lines wire = test::WireLines(messages[0]);
        const auto id = std::find_if(wire.begin(), wire.end(),
                                     [](const std::string& l) { return l.rfind("Message-ID: <", 0) == 0; });
        ASSERT_NE(id, wire.end());
        EXPECT_EQ(*(id - 1), "X-mailer: CancelamentoNota Mailer");
        EXPECT_EQ(id->substr(id->size() - 16), "@exemplo.com.br>") << *id;
        EXPECT_GT(id->size(), 13u + 16u + 16u) << "a random part of some length";
        wire.erase(id);
        EXPECT_EQ(test::WithoutBoundaries(wire), test::WithoutBoundaries(expected.Lines));

        const std::string bom = "\xEF\xBB\xBF";
        const std::string json =
            "{\"structure\":\"multipart/alternative(text/plain,multipart/related(text/html))\","
            "\"headers\":{\"from\":[[\"Loja Centro\",\"loja@exemplo.com.br\"]],"
            "\"to\":[[" +
            Json("João Gerente") +
            ",\"gerente@exemplo.com.br\"],"
            "[\"Financeiro\",\"financeiro@exemplo.com.br\"],[\"\",\"auditoria@exemplo.com.br\"]],"
            "\"subject\":\"Cancelamento de Notas\",\"date\":" +
            Json(test::IsoDate(expected.Header.Date)) +
            ","
            "\"mime-version\":\"1.0\",\"x-mailer\":\"CancelamentoNota Mailer\"},"
            "\"parts\":[{\"type\":\"text/plain\",\"charset\":\"utf-8\",\"disposition\":\"inline\","
            "\"description\":\"Message text\",\"text\":" +
            Json(bom + test::RawContent(notice.text)) +
            "},"
            "{\"type\":\"text/html\",\"charset\":\"utf-8\",\"disposition\":\"inline\","
            "\"description\":\"HTML text\",\"text\":" +
            Json(bom + test::RawContent(notice.html)) +
            "}],"
            "\"defects\":[]}";
        EXPECT_TRUE(test::PythonReads(messages[0], json));

        // A blocking send empties the component; a background one leaves it.
        if (mode == Mode::Blocking) {
            EXPECT_TRUE(mail.Header().ToList.empty());
            EXPECT_TRUE(mail.HtmlBody.empty());
            EXPECT_EQ(mail.Subject, "");
        } else {
            EXPECT_EQ(mail.Header().ToList.size(), 3u);
            EXPECT_EQ(mail.HtmlBody, ToAnsi(notice.html));
            EXPECT_EQ(mail.Subject, "Cancelamento de Notas");
        }
    }
}

TEST(MailSenderNotice, AnUnreachableServerFailsInBothModes) {
    for (Mode mode : {Mode::Blocking, Mode::Background}) {
        SCOPED_TRACE(Name(mode));
        test::RefusingPort refusing;
        TMailSender mail;
        mail.SetPort(refusing.Port());
        FillNotice(mail, ThreeRecipientNotice());
        EventLog log;
        log.Attach(mail);

        const std::string raised = Send(mail, mode);

        const std::string message = "SMTP Error: Unable to Login.\r\n10061 - Connection refused";
        // Only the calling thread's send raises; the background one ends
        // with the event and the exception handler alone.
        EXPECT_EQ(raised, mode == Mode::Blocking ? message : "(no error)");
        const Lines events = log.Texts();
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(Lines(events.end() - 3, events.end()), (Lines{"pmsLoginSMTP", "pmsError", "exception: " + message}));
    }
}

}  // namespace
}  // namespace nota::test
