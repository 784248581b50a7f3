// What real servers and strict readers expect of a send, byte for byte
// against the scripted server: names that cannot become addresses, addresses
// checked before connecting, a refused login named, a greeting name every
// server accepts, and one wait only for a port that expects TLS.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/text.h"
#include "mail/mail.h"
#include "mail/transport/transport.h"
#include "support/fake_smtp_peer.h"
#include "support/mail_sender_fixture.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

using test::FakeSmtpConfig;
using test::FakeSmtpServer;
using test::Lines;

// Returns the failure text that SendMail raises, or "(no error)" when it completes, as the cases
// below compare.
std::string SendCatching(TMailSender& mail) {
    return ErrorOf([&] { mail.SendMail(false); });
}

// Sets the sender, name, subject and body but no recipient, so each test adds its own.
void Fill(TMailSender& mail) {
    mail.From = "loja@loja.example";
    mail.FromName = "Loja Centro";
    mail.Subject = "Cancelamento de Notas";
    mail.TextBody = {"Venda 77 cancelada."};
}

// A store name with a quote and a contact name with an address, as they
// could come from the database and Admin.ini: each stays a name.
TEST(MailSenderInterop, DisplayNamesNeverChangeAnAddress) {
    FakeSmtpServer server(FakeSmtpConfig{});
    TMailSender mail;
    Aim(mail, server);
    Fill(mail);
    // A quote followed by a bracketed address, meant to end the name early and put another sender
    // in its place.
    mail.FromName = "LOJA\" <diretoria@spoof.test>";
    mail.AddRecipient("gerente@loja.example", "Ana <ladrao@spoof.test>");
    // A quote plus CR LF and a Bcc line inside a display name.
    mail.AddRecipient("financeiro@loja.example", "Fin\"anceiro\r\nBcc: <copia@spoof.test>");

    ASSERT_EQ(SendCatching(mail), "(no error)");

    const Lines mailFrom = CommandsOf(server, "MAIL");
    ASSERT_EQ(mailFrom.size(), 1u);
    // rfind(..., 0) == 0 is a prefix check: the envelope sender is only the From address, whatever
    // parameters follow the space.
    EXPECT_EQ(mailFrom[0].rfind("MAIL FROM:<loja@loja.example> ", 0), 0u) << mailFrom[0];
    // RCPT goes only to the two real addresses; nothing taken from the names becomes a recipient.
    EXPECT_EQ(CommandsOf(server, "RCPT"),
              (Lines{"RCPT TO:<gerente@loja.example>", "RCPT TO:<financeiro@loja.example>"}));
    const Lines messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    // Not even as text: the names travel as encoded words.
    EXPECT_EQ(messages[0].find("@spoof.test"), std::string::npos);
    // The expected reading lists each header as [name, address] pairs with no defects. The CR LF
    // inside a name comes back as a space.
    EXPECT_TRUE(PythonReads(messages[0],
                            "{\"headers\":{\"from\":[[\"LOJA\\\" <diretoria@spoof.test>\",\"loja@loja.example\"]],"
                            "\"to\":[[\"Ana <ladrao@spoof.test>\",\"gerente@loja.example\"],"
                            "[\"Fin\\\"anceiro Bcc: <copia@spoof.test>\",\"financeiro@loja.example\"]]},"
                            "\"defects\":[]}"));
}

TEST(MailSenderInterop, WhatIsNotAnAddressIsRefusedByNameBeforeConnecting) {
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*fill)(TMailSender& mail);
        std::string message;
    };
    // The error message quotes the offending value exactly as it was given, line breaks and
    // brackets included.
    const Case cases[] = {
        {"a recipient field with a word in it",
         [](TMailSender& m) { m.AddRecipient("gerente@loja.example; caixa da loja", ""); },
         "SMTP Error: Invalid recipient address: \"caixa da loja\""},
        {"two addresses in one pair of brackets",
         [](TMailSender& m) { m.Header().ToList = {"\"Gerentes\" <a@loja.example; b@loja.example>"}; },
         "SMTP Error: Invalid recipient address: \"\"Gerentes\" <a@loja.example; b@loja.example>\""},
        {"a line break in a copy",
         [](TMailSender& m) {
             // A valid To address is added first, so only the copy is at fault and not a missing
             // recipient.
             m.AddRecipient("gerente@loja.example", "");
             m.Header().CCList = {"a@loja.example\r\nRCPT TO:<b@spoof.test>"};
         },
         "SMTP Error: Invalid recipient address: \"a@loja.example\r\nRCPT TO:<b@spoof.test>\""},
        {"a blind copy without a domain",
         [](TMailSender& m) {
             m.AddRecipient("gerente@loja.example", "");
             m.BccList = {"auditoria"};
         },
         "SMTP Error: Invalid recipient address: \"auditoria\""},
        {"an underscore in the domain", [](TMailSender& m) { m.AddRecipient("gerente@caixa_01.loja", ""); },
         "SMTP Error: Invalid recipient address: \"gerente@caixa_01.loja\""},
        {"a sender that is not an address",
         [](TMailSender& m) {
             m.From = "Loja <loja@loja.example>";
             m.AddRecipient("gerente@loja.example", "");
         },
         "SMTP Error: Invalid sender address: \"Loja <loja@loja.example>\""},
        {"no recipient at all", [](TMailSender& m) { m.AddRecipient("", "Contato"); },
         "SMTP Error: No recipient address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpServer server(FakeSmtpConfig{});
        TMailSender mail;
        Aim(mail, server);
        Fill(mail);
        c.fill(mail);
        EXPECT_EQ(SendCatching(mail), c.message);
        // Zero connections: every address is checked before any socket is opened.
        EXPECT_EQ(server.Connections(), 0);
    }
}

TEST(MailSenderInterop, ARefusedLoginIsKeptAndNamedInALaterFailure) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> replies;
        std::string failure;  // "(no error)" when the message goes out
    };
    // In the first case the server takes MAIL despite the failed login. In the second, the 530
    // reply to MAIL produces a failure that includes the kept login problem between the step and
    // the server reply.
    const Case cases[] = {
        {"a server that takes mail anyway", {}, "(no error)"},
        {"a server that requires the login",
         {{"MAIL", "530 5.7.0 Authentication required\r\n"}},
         "SMTP Error: Unable to send MailFrom.\r\nlogin refused: 535 5.7.8 Authentication credentials invalid\r\n"
         "530 5.7.0 Authentication required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpConfig config;
        config.replies = c.replies;
        FakeSmtpServer server(config);
        TMailSender mail;
        Aim(mail, server);
        Fill(mail);
        mail.AddRecipient("gerente@loja.example", "");
        mail.SetUsername("ana");
        mail.SetPassword("errada");
        EXPECT_EQ(SendCatching(mail), c.failure);
        // The login problem is kept even when the message goes out.
        EXPECT_EQ(mail.LoginProblem(), "login refused: 535 5.7.8 Authentication credentials invalid");
        // True here because the credentials were sent over a connection without TLS.
        EXPECT_TRUE(mail.LoginWithoutTls());
        // Every method was tried once, then the dialogue went on.
        EXPECT_EQ(CommandsOf(server, "AUTH").size(), 4u);
        // QUIT comes last, so the session is closed in order even after a refused MAIL.
        EXPECT_EQ(server.Commands().back(), "QUIT");
    }

    // The right password: nothing to report.
    FakeSmtpServer server(FakeSmtpConfig{});
    TMailSender mail;
    Aim(mail, server);
    Fill(mail);
    mail.AddRecipient("gerente@loja.example", "");
    mail.SetUsername("ana");
    mail.SetPassword("s3nha");
    EXPECT_EQ(SendCatching(mail), "(no error)");
    EXPECT_EQ(mail.LoginProblem(), "");

    // Credentials, but a server that offers no login at all.
    FakeSmtpConfig noAuth;
    // No AUTH extension is listed, so the server offers no login method.
    noAuth.extensions = {"SIZE 10240000", "8BITMIME"};
    FakeSmtpServer plain(noAuth);
    TMailSender other;
    Aim(other, plain);
    Fill(other);
    other.AddRecipient("gerente@loja.example", "");
    other.SetUsername("ana");
    other.SetPassword("s3nha");
    EXPECT_EQ(SendCatching(other), "(no error)");
    EXPECT_EQ(other.LoginProblem(), "login not offered by the server");
    // False because no credentials were sent at all.
    EXPECT_FALSE(other.LoginWithoutTls()) << "nothing was sent";
}

TEST(MailSenderInterop, TheGreetingNameIsADomainOrOurAddress) {
    struct Case {
        std::string systemName, ehlo;
    };
    // A dotted domain and a single label are used as given. An underscore, a space, an empty name
    // or a leading hyphen are replaced by the local address literal.
    const Case cases[] = {
        {"caixa01.loja.example", "EHLO caixa01.loja.example"},
        {"caixa01", "EHLO caixa01"},
        {"CAIXA_01", "EHLO [127.0.0.1]"},
        {"caixa 01", "EHLO [127.0.0.1]"},
        {"", "EHLO [127.0.0.1]"},
        {"-caixa.loja", "EHLO [127.0.0.1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemName);
        FakeSmtpConfig config;
        // Refusing EHLO makes the client fall back to HELO, which must carry the same name.
        config.replies["EHLO"] = "500 5.5.1 say HELO\r\n";  // so HELO shows the name too
        FakeSmtpServer server(config);
        TMailSender mail;
        Aim(mail, server);
        Fill(mail);
        mail.AddRecipient("gerente@loja.example", "");
        mail.Smtp().SystemName = c.systemName;
        EXPECT_EQ(SendCatching(mail), "(no error)");
        // substr(5) drops "EHLO ", leaving the name for both checks.
        const std::string name = c.ehlo.substr(5);
        EXPECT_EQ(CommandsOf(server, "EHLO"), Lines{"EHLO " + name});
        EXPECT_EQ(CommandsOf(server, "HELO"), Lines{"HELO " + name});
    }
}

TEST(MailSenderInterop, ASilentGreetingOnAPlainConnectionIsWaitedForOnce) {
    FakeSmtpConfig config;
    config.greeting = kSilent;
    FakeSmtpServer server(config);
    TMailSender mail;
    Aim(mail, server);
    Fill(mail);
    mail.AddRecipient("gerente@loja.example", "");
    // Three attempts are allowed, yet only one connection is expected: a silent greeting is not
    // retried, and the failure suggests SSL=1 instead.
    mail.SetAttempts(3);
    const std::string failure = SendCatching(mail);
    EXPECT_EQ(failure,
              "SMTP Error: Unable to Login.\r\ntimed out waiting for the greeting; the port may expect TLS from the "
              "first byte (SSL=1)\r\n10060 - Connection timed out");
    EXPECT_EQ(server.Connections(), 1);
}

}  // namespace
}  // namespace nota::test
