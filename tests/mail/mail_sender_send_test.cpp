// Sending in the calling thread against the scripted SMTP server: the order
// of the events, what the server gets, retries, every failure with its
// message, and the component emptied afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/fake_smtp_peer.h"
#include "mail/mail.h"
#include "mail/mime/mime.h"
#include "mail/transport/transport.h"
#include "support/mail_sender_fixture.h"

namespace nota::test {
namespace {

using test::EventLog;
using test::FakeSmtpConfig;
using test::FakeSmtpServer;
using test::Lines;

// A small message to two "To" recipients, one of them named.
void FillMessage(TMailSender& mail) {
    // The message parts set here are cleared by each send, so a second send needs this called
    // again, as PriorityAppliesToTheNextSendOnly does.
    mail.From = "loja@loja.example";
    mail.FromName = "Loja Centro";
    mail.Subject = "Cancelamento de Notas";
    mail.TextBody = {"Venda 77 cancelada."};
    // The named recipient becomes a quoted display name in ToList, while the unnamed one stays a
    // bare address. RCPT commands carry only the addresses, in this order.
    mail.AddRecipient("gerente@loja.example", "Gerente");
    mail.AddRecipient("financeiro@loja.example", "");
}

// Looks only at the parts a send clears. Host, From and the other settings are left out, because
// later checks show they survive.
bool MessageIsEmpty(TMailSender& mail) {
    return mail.Subject.empty() && mail.TextBody.empty() && mail.HtmlBody.empty() && mail.BccList.empty() &&
           mail.ReplyToList.empty() && mail.Header().ToList.empty() && mail.Header().CCList.empty() &&
           mail.Attachments.Count() == 0;
}

// Sends and returns the message of the exception, "" when none came out.
std::string SendExpectingFailure(TMailSender& mail) {
    // EAbort is caught first and reported as "<abort>". This tells a silent abort apart from a
    // failure with a message, even if EAbort is itself an Exception.
    try {
        mail.SendMail();
    } catch (const EAbort&) {
        return "<abort>";
    } catch (const Exception& e) {
        return e.Message();
    }
    // An empty result means SendMail returned normally. The stop test relies on this for the case
    // where the send completes.
    return "";
}

TEST(MailSenderSend, FullSendReportsEveryStageInOrderAndDeliversTheBuiltMessage) {
    FakeSmtpServer server(FakeSmtpConfig{});
    TMailSender mail;
    Aim(mail, server);
    mail.SetUsername("ana");
    mail.SetPassword("s3nha");
    FillMessage(mail);
    EventLog log;
    log.Attach(mail);
    std::string built;
    // The wrapper keeps the EventLog's handler, copied as inner when the lambda is made, so
    // log.Attach must come first. The message is read at pmsStartSends, the stage just before MAIL
    // FROM, so both SIZE and the stored message can be checked against it.
    mail.OnMailProcess = [&, inner = mail.OnMailProcess](TMailSender& m, TMailStatus s) {
        if (s == pmsStartSends) built = m.EncodedMessage();
        inner(m, s);
    };

    mail.SendMail();

    EXPECT_EQ(log.Texts(), test::FullSendEvents());
    EXPECT_TRUE(log.AllSaw("Cancelamento de Notas"));
    EXPECT_EQ(server.Connections(), 1);
    // The single AUTH line shows PLAIN was used with the configured username and password,
    // base64-encoded as that mechanism requires.
    EXPECT_EQ(test::CommandsOf(server, "AUTH"), Lines{"AUTH PLAIN AGFuYQBzM25oYQ=="});
    // SIZE equals the byte count of the encoded message as built at pmsStartSends, not of the body
    // lines.
    EXPECT_EQ(test::CommandsOf(server, "MAIL"),
              Lines{"MAIL FROM:<loja@loja.example> SIZE=" + std::to_string(built.size())});
    EXPECT_EQ(test::CommandsOf(server, "RCPT"),
              (Lines{"RCPT TO:<gerente@loja.example>", "RCPT TO:<financeiro@loja.example>"}));
    // The server stores the same bytes that EncodedMessage returned at pmsStartSends.
    EXPECT_EQ(server.Messages(), Lines{built});
    EXPECT_EQ(server.Commands().back(), "QUIT");
    EXPECT_EQ(mail.Smtp().Timeout, 5000);
    // A successful send clears the message parts. As the next two checks show, it keeps the server
    // settings and the sender.
    EXPECT_TRUE(MessageIsEmpty(mail));
    EXPECT_EQ(mail.Host(), "127.0.0.1");  // the settings stay
    EXPECT_EQ(mail.From, "loja@loja.example");
}

TEST(MailSenderSend, CopyListsAreReportedOnlyWhenTheyHaveEntries) {
    struct Case {
        const char* name;
        Lines cc, bcc;
        Lines events;  // between pmsSendTo and pmsSendData
        Lines copies;  // RCPT commands after the "To" ones
    };
    const Case cases[] = {
        {"neither", {}, {}, {}, {}},
        {"cc", {"\"Copia\" <copia@loja.example>"}, {}, {"pmsSendCC"}, {"RCPT TO:<copia@loja.example>"}},
        {"bcc", {}, {"oculto@loja.example"}, {"pmsSendBCC"}, {"RCPT TO:<oculto@loja.example>"}},
        {"both",
         {"copia@loja.example"},
         {"oculto@loja.example", "Auditoria <auditoria@loja.example>"},
         {"pmsSendCC", "pmsSendBCC"},
         {"RCPT TO:<copia@loja.example>", "RCPT TO:<oculto@loja.example>", "RCPT TO:<auditoria@loja.example>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpServer server(FakeSmtpConfig{});
        TMailSender mail;
        Aim(mail, server);
        FillMessage(mail);
        mail.Header().CCList = c.cc;
        mail.BccList = c.bcc;
        mail.ReplyToList = {"responder@loja.example"};  // never a stage of its own
        EventLog log;
        log.Attach(mail);
        mail.SendMail();

        Lines expected = test::FullSendEvents();
        // Inserting before pmsSendData puts the case's events just after pmsSendTo. For "neither"
        // nothing is inserted, so empty lists raise no CC or BCC stage.
        expected.insert(std::find(expected.begin(), expected.end(), "pmsSendData"), c.events.begin(), c.events.end());
        EXPECT_EQ(log.Texts(), expected);
        // The two "To" addresses from FillMessage always lead, followed by the copies in the order
        // of their lists.
        Lines rcpt = {"RCPT TO:<gerente@loja.example>", "RCPT TO:<financeiro@loja.example>"};
        rcpt.insert(rcpt.end(), c.copies.begin(), c.copies.end());
        EXPECT_EQ(test::CommandsOf(server, "RCPT"), rcpt);
        ASSERT_EQ(server.Messages().size(), 1u);
        // Blind copies stay off the message itself.
        EXPECT_EQ(server.Messages()[0].find("oculto"), std::string::npos);
        EXPECT_TRUE(MessageIsEmpty(mail));
    }
}

TEST(MailSenderSend, UnreachableServerIsTriedAttemptsTimesAndReportedOnce) {
    struct Case {
        uint8_t attempts;
        int connects;
    };
    // Attempts 0 is stored as 1, so it connects once like Attempts 1, while Attempts 3 connects
    // three times.
    for (const Case c : {Case{3, 3}, Case{0, 1}, Case{1, 1}}) {
        SCOPED_TRACE("Attempts " + std::to_string(c.attempts));
        test::RefusingPort refusing;
        TMailSender mail;
        mail.SetPort(refusing.Port());
        mail.SetAttempts(c.attempts);
        FillMessage(mail);
        EventLog log;
        log.Attach(mail);
        int connects = 0;
        // Counts only HR_Connect reports, one per connection try.
        mail.Smtp().Sock().OnStatus = [&](TBlockingSocket&, THookSocketReason reason, const std::string&) {
            if (reason == HR_Connect) ++connects;
        };

        const std::string message = SendExpectingFailure(mail);

        EXPECT_EQ(connects, c.connects);
        EXPECT_EQ(message, "SMTP Error: Unable to Login.\r\n10061 - Connection refused");
        const Lines events = log.Texts();
        // However many tries there are, pmsError and the exception handler run once, after the
        // last try fails.
        EXPECT_EQ(std::count(events.begin(), events.end(), "pmsError"), 1);
        EXPECT_EQ(Lines(events.end() - 2, events.end()), (Lines{"pmsError", "exception: " + message}));
        EXPECT_EQ(mail.LastError(), message);
        EXPECT_TRUE(MessageIsEmpty(mail));
    }
}

TEST(MailSenderSend, RefusedGreetingFailsTheLoginWithTheReplyAndNoSocketError) {
    FakeSmtpConfig config;
    config.greeting = "554 5.7.1 no service here\r\n";
    FakeSmtpServer server(config);
    TMailSender mail;
    Aim(mail, server);
    FillMessage(mail);
    EventLog log;
    log.Attach(mail);

    // The refused greeting's reply text is followed by "0 - ", a zero socket error with no text,
    // because the socket itself worked. The default Attempts of 3 gives three connections.
    EXPECT_EQ(SendExpectingFailure(mail), "SMTP Error: Unable to Login.\r\n554 5.7.1 no service here\r\n0 - ");
    EXPECT_EQ(server.Connections(), 3);  // each try a new connection
    // Each ended as RFC 5321 asks after a refused greeting.
    EXPECT_EQ(server.Commands(), Lines(3, "QUIT"));
    EXPECT_EQ(log.Texts().back(), "exception: SMTP Error: Unable to Login.\r\n554 5.7.1 no service here\r\n0 - ");
}

// The connection breaks during the first login method: the message names
// the error that broke it, not one from sending the next method into the
// closed connection.
TEST(MailSenderSend, ALinkLostDuringTheLoginNamesTheErrorThatBrokeIt) {
    FakeSmtpConfig config;
    // The server offers PLAIN and LOGIN but closes the link on AUTH PLAIN. Attempts 1 keeps it to
    // one connection, so the message comes from this single try.
    config.extensions = {"AUTH PLAIN LOGIN"};
    config.replies["AUTH PLAIN"] = test::kClose;
    FakeSmtpServer server(config);
    TMailSender mail;
    Aim(mail, server);
    mail.SetUsername("ana");
    mail.SetPassword("s3nha");
    mail.SetAttempts(1);
    FillMessage(mail);

    EXPECT_EQ(SendExpectingFailure(mail), "SMTP Error: Unable to Login.\r\n10054 - Connection reset by peer");
    EXPECT_EQ(test::CommandsOf(server, "AUTH"), Lines{"AUTH PLAIN AGFuYQBzM25oYQ=="});
    EXPECT_TRUE(MessageIsEmpty(mail));
}

// Each case scripts one refusal. It then checks the message, the last stage reported, how often
// the refused command went out and whether the server kept the message.
TEST(MailSenderSend, EachRefusalFailsItsStepWithItsOwnMessage) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> replies;
        bool toList, ccList, bccList, dsn;
        std::string message;
        std::string lastEvent;  // the stage the failure follows
        std::string refused;    // the command refused, tried `tries` times on one connection
        bool accepted;          // the server has the message
        int tries = 1;          // a permanent refusal (5xx) is final; a temporary one is tried again
    };
    const Case cases[] = {
        {"sender",
         {{"MAIL", "550 5.7.1 sender refused\r\n"}},
         true,
         false,
         false,
         false,
         "SMTP Error: Unable to send MailFrom.\r\n550 5.7.1 sender refused",
         "pmsStartSends",
         "MAIL",
         false},
        {"To recipient",
         {{"RCPT", "550 5.1.1 no such user\r\n"}},
         true,
         false,
         false,
         false,
         "SMTP Error: Unable to send MailTo.\r\n550 5.1.1 no such user",
         "pmsSendTo",
         "RCPT",
         false},
        {"copy recipient",
         {{"RCPT", "550 5.1.1 no such user\r\n"}},
         false,
         true,
         false,
         false,
         "SMTP Error: Unable to send CC list.\r\n550 5.1.1 no such user",
         "pmsSendCC",
         "RCPT",
         false},
        {"blind copy",
         {{"RCPT", "550 5.1.1 no such user\r\n"}},
         false,
         false,
         true,
         false,
         "SMTP Error: Unable to send BCC list.\r\n550 5.1.1 no such user",
         "pmsSendBCC",
         "RCPT",
         false},
        {"data",
         {{"DATA", "554 5.6.0 message refused\r\n"}},
         true,
         false,
         false,
         false,
         "SMTP Error: Unable to send Mail data.\r\n554 5.6.0 message refused",
         "pmsSendData",
         "DATA",
         false},
        {"sender, for now",
         {{"MAIL", "451 4.3.0 try again later\r\n"}},
         true,
         false,
         false,
         false,
         "SMTP Error: Unable to send MailFrom.\r\n451 4.3.0 try again later",
         "pmsStartSends",
         "MAIL",
         false,
         3},
        {"recipient, for now",
         {{"RCPT", "452 4.2.2 mailbox full\r\n"}},
         true,
         false,
         false,
         false,
         "SMTP Error: Unable to send MailTo.\r\n452 4.2.2 mailbox full",
         "pmsSendTo",
         "RCPT",
         false,
         3},
        // The server has taken the message, yet the send counts as failed.
        {"QUIT unanswered",
         {{"QUIT", test::kClose}},
         true,
         false,
         false,
         false,
         "SMTP Error: Unable to Logout.\r\n",
         "pmsLogoutSMTP",
         "",
         true},
        {"QUIT answered wrongly",
         {{"QUIT", "500 5.5.2 what?\r\n"}},
         true,
         false,
         false,
         false,
         "SMTP Error: Unable to Logout.\r\n500 5.5.2 what?",
         "pmsLogoutSMTP",
         "",
         true},
        {"no DSN",
         {},
         true,
         false,
         false,
         true,
         "SMTP Error: The SMTP Server does not support Delivery Status Notification",
         "pmsLoginSMTP",
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpConfig config;
        config.replies = c.replies;
        FakeSmtpServer server(config);
        TMailSender mail;
        Aim(mail, server);
        FillMessage(mail);
        // Without the "To" list, the first RCPT comes from the CC or BCC list. That way the one
        // scripted RCPT refusal falls on the list the case names.
        if (!c.toList) mail.Header().ToList.clear();
        if (c.ccList) mail.Header().CCList = {"copia@loja.example"};
        if (c.bccList) mail.BccList = {"oculto@loja.example"};
        // The scripted server advertises no DSN by default (the DSN test adds it), so asking for
        // confirmation fails right after the login stage.
        mail.DeliveryConfirmation = c.dsn;
        EventLog log;
        log.Attach(mail);

        EXPECT_EQ(SendExpectingFailure(mail), c.message);

        const Lines events = log.Texts();
        ASSERT_GE(events.size(), 3u);
        // The failure always follows its stage's event directly: the stage, then pmsError, then
        // the exception text.
        EXPECT_EQ(Lines(events.end() - 3, events.end()), (Lines{c.lastEvent, "pmsError", "exception: " + c.message}));
        EXPECT_TRUE(log.AllSaw("Cancelamento de Notas")) << "the subject is cleared only as the send ends";
        // There is one connection even for temporary refusals, because a 4xx reply is retried on
        // the same link. For example, "sender, for now" sends MAIL three times.
        EXPECT_EQ(server.Connections(), 1);
        const Lines commands = server.Commands();
        // Cases whose failure is not a refused command, the logout and DSN ones, leave refused
        // empty and skip this count.
        if (!c.refused.empty()) {
            EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                    [&](const std::string& l) { return l.rfind(c.refused, 0) == 0; }),
                      c.tries);
            // Nothing after the failing step but the polite end of the
            // session, so the server logs no broken-off transaction.
            ASSERT_GE(commands.size(), 2u);
            // rfind(..., 0) == 0 tests that the second-to-last command starts with the refused
            // one, so only QUIT follows it.
            EXPECT_EQ(commands[commands.size() - 2].rfind(c.refused, 0), 0u);
        }
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back(), "QUIT");
        // Only the logout cases find the message stored, since there the failure comes after the
        // data was accepted.
        EXPECT_EQ(server.Messages().size(), c.accepted ? 1u : 0u);
        // Even on failure, LastError holds the same text as the exception and the message parts
        // are cleared.
        EXPECT_EQ(mail.LastError(), c.message);
        EXPECT_TRUE(MessageIsEmpty(mail));
    }
}

TEST(MailSenderSend, HostNotInformedTouchesNoServer) {
    TMailSender mail;
    FillMessage(mail);
    // An empty host is refused before any socket is used. The counter below takes every socket
    // report, not just connects.
    mail.SetHost("");
    EventLog log;
    log.Attach(mail);
    int sockets = 0;
    mail.Smtp().Sock().OnStatus = [&](TBlockingSocket&, THookSocketReason, const std::string&) { ++sockets; };
    EXPECT_EQ(SendExpectingFailure(mail), "SMTP Error: Server not informed");
    EXPECT_EQ(sockets, 0);
    const Lines events = log.Texts();
    // The check falls in the login stage: pmsLoginSMTP is the last event before the error.
    EXPECT_EQ(Lines(events.end() - 3, events.end()),
              (Lines{"pmsLoginSMTP", "pmsError", "exception: SMTP Error: Server not informed"}));
    EXPECT_TRUE(MessageIsEmpty(mail));
}

TEST(MailSenderSend, DeliveryConfirmationAsksTheServerForStatusNotices) {
    FakeSmtpConfig config;
    // With DSN advertised the send succeeds and adds the DSN parameters: RET=FULL on MAIL FROM,
    // and NOTIFY and ORCPT on each RCPT.
    config.extensions.push_back("DSN");
    FakeSmtpServer server(config);
    TMailSender mail;
    Aim(mail, server);
    FillMessage(mail);
    mail.DeliveryConfirmation = true;
    mail.SendMail();
    const Lines mailFrom = test::CommandsOf(server, "MAIL");
    ASSERT_EQ(mailFrom.size(), 1u);
    EXPECT_NE(mailFrom[0].find(" RET=FULL"), std::string::npos);
    EXPECT_EQ(test::CommandsOf(server, "RCPT").at(0),
              "RCPT TO:<gerente@loja.example> NOTIFY=SUCCESS,FAILURE ORCPT=rfc822;gerente@loja.example");
    ASSERT_EQ(server.Messages().size(), 1u);
    // The Return-Receipt-To header takes the sender's name and address from FromName and From.
    EXPECT_NE(server.Messages()[0].find("Return-Receipt-To: \"Loja Centro\" <loja@loja.example>"), std::string::npos);
}

TEST(MailSenderSend, TheExceptionHandlerCanTurnAFailureIntoASilentAbort) {
    struct Case {
        bool handler;
        bool throwIt;
        std::string outcome;
    };
    const std::string message = "SMTP Error: Unable to send MailFrom.\r\n550 5.7.1 sender refused";
    // There are three cases. With no handler the error comes out. With a handler that keeps
    // throwIt set it comes out too. With a handler that clears it, the failure ends as EAbort,
    // shown as "<abort>".
    for (const Case& c : {Case{false, true, message}, Case{true, true, message}, Case{true, false, "<abort>"}}) {
        SCOPED_TRACE(std::to_string(c.handler) + std::to_string(c.throwIt));
        FakeSmtpConfig config;
        config.replies["MAIL"] = "550 5.7.1 sender refused\r\n";
        FakeSmtpServer server(config);
        TMailSender mail;
        Aim(mail, server);
        FillMessage(mail);
        EventLog log;
        if (c.handler) log.Attach(mail, c.throwIt);
        EXPECT_EQ(SendExpectingFailure(mail), c.outcome);
        EXPECT_TRUE(MessageIsEmpty(mail));
    }
}

TEST(MailSenderSend, ClearedEvenWhenAHandlerRaises) {
    FakeSmtpServer server(FakeSmtpConfig{});
    TMailSender mail;
    Aim(mail, server);
    FillMessage(mail);
    // The handler runs after the server has taken the message. So the send fails with the
    // handler's exception while the message stays delivered.
    mail.OnAfterMailProcess = [](TComponentBase*) { throw Exception("handler failed"); };
    EXPECT_EQ(SendExpectingFailure(mail), "handler failed");
    EXPECT_EQ(server.Messages().size(), 1u);
    // The clearing still happens when an after-handler throws.
    EXPECT_TRUE(MessageIsEmpty(mail));
}

TEST(MailSenderSend, PriorityAppliesToTheNextSendOnly) {
    FakeSmtpServer server(FakeSmtpConfig{});
    TMailSender mail;
    Aim(mail, server);
    mail.SetPriority(TMessPriority::MP_high);
    FillMessage(mail);
    mail.SendMail();
    // A send resets Priority to MP_unknown, not to the MP_normal a new component starts with, so
    // the second message carries no priority header.
    EXPECT_EQ(mail.Priority(), TMessPriority::MP_unknown);
    FillMessage(mail);
    mail.SendMail();
    const Lines messages = server.Messages();
    ASSERT_EQ(messages.size(), 2u);
    // MP_high is written as X-Priority: 1.
    EXPECT_NE(messages[0].find("\r\nX-Priority: 1\r\n"), std::string::npos);
    EXPECT_EQ(messages[1].find("Priority"), std::string::npos);
}

TEST(MailSenderSend, ImplicitTlsAndStartTlsFollowTheTwoSwitches) {
    struct Case {
        FakeSmtpConfig::Security security;
        bool ssl, tls;
    };
    // With SSL on, the link is encrypted from the connect, and STARTTLS is not sent even when TLS
    // is also set. TLS alone upgrades with STARTTLS.
    for (const Case c : {Case{FakeSmtpConfig::ImplicitTls, true, false}, Case{FakeSmtpConfig::StartTls, false, true},
                         Case{FakeSmtpConfig::ImplicitTls, true, true}}) {
        SCOPED_TRACE(std::to_string(c.ssl) + std::to_string(c.tls));
        FakeSmtpConfig config;
        config.security = c.security;
        FakeSmtpServer server(config);
        TMailSender mail;
        Aim(mail, server);
        mail.SetSSL(c.ssl);
        mail.SetTLS(c.tls);
        FillMessage(mail);
        mail.SendMail();
        EXPECT_TRUE(server.UsedTls());
        EXPECT_EQ(server.Messages().size(), 1u);
        EXPECT_EQ(test::CommandsOf(server, "STARTTLS").size(), c.ssl ? 0u : 1u);
    }
}

// The operator's stop, at the three moments a send can be waiting: it ends
// the wait at once (no further waiting call), is not tried again, and
// leaves no finished message at the server; once the end of the message
// has gone out it is refused and the send completes. The big message keeps
// the client waiting on a server that has stopped reading.
TEST(MailSenderSend, StopEndsTheSendUntilTheEndOfTheMessageHasGoneOut) {
    struct Case {
        const char* name;
        bool bigMessage;
        void (*script)(FakeSmtpConfig&);
        // When to ask, seen from the server.
        bool (*ready)(const FakeSmtpServer&);
        bool honoured;
    };
    // The first two stops come while the client waits on the greeting or on sending data. The
    // third comes after the end of the data went out, which the server shows by having stored the
    // message, and is refused.
    const Case cases[] = {
        {"while the server keeps its greeting", false, [](FakeSmtpConfig& c) { c.greeting = kSilent; },
         [](const FakeSmtpServer&) { return true; }, true},
        {"in the middle of the message data", true,
         [](FakeSmtpConfig& c) { c.replies["DATA"] = "354 go ahead\r\n" + kStall; },
         [](const FakeSmtpServer& s) { return !CommandsOf(s, "DATA").empty(); }, true},
        {"waiting for the answer to the end of the data", false,
         [](FakeSmtpConfig& c) { c.dataReply = Late(800, "250 2.0.0 Ok: queued as 1\r\n"); },
         [](const FakeSmtpServer& s) { return s.Messages().size() == 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpConfig config;
        c.script(config);
        FakeSmtpServer server(config);
        TMailSender mail;
        Aim(mail, server);
        mail.TimeOut = 60000;  // only the stop can end the waits in time
        FillMessage(mail);
        // The body is 200000 lines of 79 characters, about 16 MB once two-byte line ends are
        // added.
        if (c.bigMessage) mail.TextBody.assign(200000, std::string(79, 'x'));
        EventLog log;
        log.Attach(mail);
        int asked = 0, callsAfter = 0;
        bool answer = false;
        // OnWaiting is called while the send waits. The stop is asked on the first call where the
        // case's moment has come, and any later call is counted to show whether the wait ended.
        mail.OnWaiting = [&] {
            if (asked > 0) ++callsAfter;
            if (asked == 0 && c.ready(server)) {
                ++asked;
                // Stop returns whether the stop was taken. It is refused once the end of the
                // message is out.
                answer = mail.Stop();
            }
        };
        const std::string failure = SendExpectingFailure(mail);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(answer, c.honoured);
        // Stopped reports the same answer that Stop gave.
        EXPECT_EQ(mail.Stopped(), c.honoured);
        EXPECT_EQ(server.Connections(), 1) << "never tried again";
        if (c.honoured) {
            EXPECT_EQ(callsAfter, 0) << "the wait ended with the stop";
            EXPECT_EQ(failure.rfind("SMTP Error: Sending stopped.", 0), 0u) << failure;
            EXPECT_EQ(log.Texts().back(), "exception: " + failure);
            EXPECT_TRUE(server.Messages().empty()) << "no message was finished";
            EXPECT_TRUE(CommandsOf(server, "QUIT").empty()) << "no QUIT that could end up in the data";
        } else {
            // A refused stop lets the send finish normally, with the after event last and no
            // exception.
            EXPECT_EQ(failure, "");
            EXPECT_EQ(log.Texts().back(), "after");
            EXPECT_EQ(server.Messages().size(), 1u);
        }
    }
}

}  // namespace
}  // namespace nota::test
