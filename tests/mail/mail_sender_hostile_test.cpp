// The mail component against servers that misbehave on purpose, or that
// someone on the way tampers with: no credential or message goes out in clear
// text when STARTTLS was asked for, no wait lasts for ever, a late reply is
// never paired with the wrong command, and an uncertain delivery is reported
// as such.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "mail/mail.h"
#include "mail/transport/transport.h"
#include "support/fake_smtp_server.h"
#include "support/fake_smtp_tls.h"
#include "support/mail_sender_fixture.h"
#include "support/error_of.h"

namespace nota {
namespace {

using namespace std::chrono_literals;
using test::EventLog;
using test::FakeSmtpConfig;
using test::FakeSmtpServer;
using test::Lines;

void FillMessage(TMailSender& mail) {
    mail.From = "loja@loja.example";
    mail.Subject = "Cancelamento de Notas";
    mail.TextBody = {"Venda 77 cancelada."};
    mail.AddRecipient("gerente@loja.example", "Gerente");
}

std::string SendExpectingFailure(TMailSender& mail) {
    return test::ErrorOf([&] { mail.SendMail(); });
}

// The server offers no STARTTLS (or someone stripped it from the reply):
// every try stops after EHLO, and neither the login nor the message leaves.
TEST(MailSenderHostile, StartTlsStrippedSendsNoCredentialAndNoMessage) {
    FakeSmtpServer server(FakeSmtpConfig{});  // plain, no STARTTLS in its capabilities
    TMailSender mail;
    Aim(mail, server);
    mail.SetTLS(true);
    mail.SetUsername("ana");
    mail.SetPassword("s3nha");
    FillMessage(mail);
    EventLog log;
    log.Attach(mail);
    EXPECT_EQ(SendExpectingFailure(mail), "SMTP Error: Unable to Login.\r\nSTARTTLS not offered by the server\r\n0 - ");
    EXPECT_EQ(server.Connections(), 3);
    EXPECT_EQ(test::CommandsOf(server, "EHLO").size(), 3u);
    EXPECT_EQ(server.Commands().size(), 3u);  // nothing but the three EHLOs
    EXPECT_EQ(server.Received().find("AUTH"), std::string::npos);
    EXPECT_TRUE(server.Messages().empty());
    const Lines events = log.Texts();
    EXPECT_EQ(std::count(events.begin(), events.end(), "pmsStartSends"), 0);
}

// TimeOut 0, the component's default: an implicit-TLS port that accepts and
// says nothing still lets go, bounded by the SMTP reply time-out.
TEST(MailSenderHostile, SilentHandshakeWithTimeOutZeroEnds) {
    FakeSmtpConfig config;
    config.greeting = test::kSilent;  // a plain server that never answers the hello
    FakeSmtpServer server(config);
    TMailSender mail;
    Aim(mail, server);
    mail.TimeOut = 0;
    mail.Smtp().Timeout = 400;
    mail.SetSSL(true);
    mail.SetAttempts(1);
    FillMessage(mail);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendExpectingFailure(mail),
              "SMTP Error: Unable to Login.\r\ntimed out in the TLS handshake with 127.0.0.1:" + server.Port() +
                  "\r\n10091 - Connection timed out");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// A step that times out is not repeated on its connection: each try opens a
// new one, and the message says at which step the wait ended.
TEST(MailSenderHostile, ATimedOutStepStartsAgainOnANewConnection) {
    struct Case {
        const char* verb;
        const char* message;
    };
    const Case cases[] = {
        {"MAIL", "SMTP Error: Unable to send MailFrom.\r\ntimed out waiting for the reply to MAIL FROM"},
        {"RCPT", "SMTP Error: Unable to send MailTo.\r\ntimed out waiting for the reply to RCPT TO"},
        {"DATA", "SMTP Error: Unable to send Mail data.\r\ntimed out waiting for the reply to DATA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        FakeSmtpConfig config;
        config.replies[c.verb] = test::kSilent;
        FakeSmtpServer server(config);
        TMailSender mail;
        Aim(mail, server);
        mail.TimeOut = 300;
        FillMessage(mail);
        EXPECT_EQ(SendExpectingFailure(mail), c.message);
        EXPECT_EQ(server.Connections(), 3);
        EXPECT_EQ(test::CommandsOf(server, c.verb).size(), 3u);  // once on each connection
    }
}

// The first connection answers RCPT too late. The late "250" must not be
// taken for the answer to a repeated RCPT (replies would shift, the second
// DATA would become the first line of the message): the send starts again
// on a new connection and the message arrives whole, once.
TEST(MailSenderHostile, ALateReplyIsNeverPairedWithAnotherCommand) {
    FakeSmtpConfig config;
    config.firstConnectionReplies["RCPT"] = test::Late(700, "250 2.1.5 Ok\r\n");
    FakeSmtpServer server(config);
    TMailSender mail;
    Aim(mail, server);
    mail.TimeOut = 400;
    FillMessage(mail);
    EventLog log;
    log.Attach(mail);
    mail.SendMail();
    const Lines events = log.Texts();
    EXPECT_EQ(events.back(), "after");
    EXPECT_GE(std::count(events.begin(), events.end(), "pmsLoginSMTP"), 2);
    ASSERT_EQ(server.Messages().size(), 1u);
    EXPECT_EQ(server.Messages()[0].rfind("From: loja@loja.example\r\n", 0), 0u) << server.Messages()[0];
    EXPECT_EQ(test::CommandsOf(server, "DATA").size(), 1u);
}

// The whole message went out and its "." too, but the answer comes after the
// time-out: it may have been delivered. No second copy is sent, and the
// failure says so.
TEST(MailSenderHostile, NoAnswerToTheEndOfTheDataIsAnUncertainOutcome) {
    FakeSmtpConfig config;
    config.dataReply = test::Late(800, "250 2.0.0 Ok: queued as 1\r\n");
    FakeSmtpServer server(config);
    TMailSender mail;
    Aim(mail, server);
    mail.TimeOut = 300;
    FillMessage(mail);
    EXPECT_EQ(SendExpectingFailure(mail),
              "SMTP Error: Unable to send Mail data.\r\n"
              "timed out waiting for the reply to the end of the message data\r\n"
              "The message may have been delivered: the server did not answer its end.");
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(server.Messages().size(), 1u);
}

// Verification is off unless asked for; asked for, it refuses an unknown
// certificate and accepts one from a given authority. A background copy
// keeps the setting.
TEST(MailSenderHostile, VerificationOfTheServerCertificate) {
    const std::string ca = test::TestTlsSetup().certificateFile;
    struct Case {
        const char* name;
        bool verify;
        std::string caFile;
        bool delivered;
    };
    const Case cases[] = {
        {"off", false, "", true},
        {"on, unknown authority", true, "", false},
        {"on, authority given", true, ca, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpConfig config;
        config.security = FakeSmtpConfig::ImplicitTls;
        FakeSmtpServer server(config);
        TMailSender mail;
        Aim(mail, server);
        mail.SetSSL(true);
        mail.SetAttempts(1);
        mail.SetVerifyCert(c.verify);
        mail.SetCAFile(c.caFile);
        mail.SetSNIHost("localhost");
        FillMessage(mail);
        TMailSender copy;
        copy.Assign(&mail);
        EXPECT_EQ(copy.VerifyCert(), c.verify);
        EXPECT_EQ(copy.CAFile(), c.caFile);
        EXPECT_EQ(copy.SNIHost(), "localhost");
        const std::string failure = SendExpectingFailure(copy);
        EXPECT_EQ(failure == "(no error)", c.delivered) << failure;
        EXPECT_EQ(server.Messages().size(), c.delivered ? 1u : 0u);
    }
}

}  // namespace
}  // namespace nota
