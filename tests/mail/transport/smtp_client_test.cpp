/*
 * Drives the SMTP client against local fake servers and checks both the bytes on the wire and the
 * results the client reports. Most tests fill a FakeSmtpConfig with capabilities, security mode
 * and canned replies, start a FakeSmtpServer from it, and point a TSmtpClient at it with Aim. They
 * then call SignOn, SendMailFrom, SendRcptTo, SendData and SignOff in that order and read back
 * what the server recorded. The reply-parsing test uses the simpler FakeServer, which sends one
 * scripted reply, and calls Connect and ReadReply directly. Failures are checked through
 * TSmtpResult's outcome, code, reply and socket-error fields, which the client's ResultCode and
 * ResultString match.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/fake_smtp_peer.h"
#include "support/fake_smtp_server.h"
#include "mail/transport/transport.h"
#include "mail/transport/socket_errors.h"

namespace nota::test {
namespace {

using test::FakeSmtpConfig;
using test::FakeSmtpServer;
using test::kClose;
using test::kSilent;
using Lines = std::vector<std::string>;

// Sets what every session test needs: the loopback host, the server's port, a fixed name so EHLO
// and HELO lines can be matched exactly, and a five-second timeout so a stuck exchange fails
// instead of hanging.
void Aim(TSmtpClient& client, const FakeSmtpServer& server) {
    client.TargetHost = "127.0.0.1";
    client.TargetPort = server.Port();
    client.SystemName = "client.test";
    client.Timeout = 5000;
}

// The AUTH commands the server saw, as "AUTH <mechanism>".
Lines AuthCommands(const FakeSmtpServer& server) {
    Lines auth;
    for (const std::string& line : server.Commands()) {
        // Keeps the command up to the space after the mechanism, so "AUTH PLAIN <data>" becomes
        // "AUTH PLAIN"; a bare "AUTH LOGIN" has no second space, find returns npos and substr
        // keeps the whole line. Responses sent on their own lines do not start with "AUTH " and
        // are skipped.
        if (line.rfind("AUTH ", 0) == 0) auth.push_back(line.substr(0, line.find(' ', 5)));
    }
    return auth;
}

bool Contains(const Lines& lines, const std::string& text) {
    // Matches whole lines exactly, not substrings.
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST(SmtpClient, DeliversOverEveryTransportWithEveryLogin) {
    // Three security modes times four mechanisms give 12 sessions, each against a fresh server
    // that advertises only that one mechanism.
    const std::pair<FakeSmtpConfig::Security, const char*> securities[] = {
        {FakeSmtpConfig::Plain, "plain"},
        {FakeSmtpConfig::StartTls, "STARTTLS"},
        {FakeSmtpConfig::ImplicitTls, "implicit TLS"}};
    for (const auto& [security, securityName] : securities) {
        for (const char* mechanism : {"PLAIN", "LOGIN", "CRAM-MD5", "XOAUTH2"}) {
            SCOPED_TRACE(std::string(securityName) + " " + mechanism);
            FakeSmtpConfig config;
            config.security = security;
            config.extensions = {"SIZE 1000000", std::string("AUTH ") + mechanism};
            FakeSmtpServer server(config);
            TSmtpClient client;
            Aim(client, server);
            client.UserName = "ana";
            client.Password = "s3nha";
            // AutoTLS asks for STARTTLS on a clear connection, and FullSSL starts TLS at connect;
            // each flag is set only for its own mode.
            client.AutoTLS = security == FakeSmtpConfig::StartTls;
            client.FullSSL = security == FakeSmtpConfig::ImplicitTls;

            const TSmtpResult signOn = client.SignOn();
            ASSERT_TRUE(signOn) << signOn.Reply << " / " << signOn.SocketErrorText;
            EXPECT_TRUE(client.AuthDone());
            // Exactly one AUTH command is expected, naming the only mechanism on offer.
            EXPECT_EQ(AuthCommands(server), Lines{std::string("AUTH ") + mechanism});
            EXPECT_TRUE(client.SendMailFrom("loja@example.com", 120));
            EXPECT_TRUE(client.SendRcptTo("gerente@example.com"));
            EXPECT_TRUE(client.SendData({"Subject: Cancelamento", "", "Nota 123 cancelada."}));
            EXPECT_EQ(client.ResultCode(), 250);
            EXPECT_TRUE(client.SignOff());
            // A socket handle of -1 shows that SignOff closed the connection.
            EXPECT_EQ(client.Sock().Socket(), -1);
            // The server records the message with a CR LF after each entry and without the
            // terminating dot line.
            EXPECT_EQ(server.Messages(), Lines{"Subject: Cancelamento\r\n\r\nNota 123 cancelada.\r\n"});
            EXPECT_EQ(server.UsedTls(), security != FakeSmtpConfig::Plain);
        }
    }
}

TEST(SmtpClient, SendsExactlyTheseBytes) {
    FakeSmtpServer server(FakeSmtpConfig{});
    TSmtpClient client;
    Aim(client, server);
    client.UserName = "ana";
    client.Password = "s3nha";
    // The default configuration offers PLAIN and SIZE, as the AUTH line and SIZE=321 below show.
    ASSERT_TRUE(client.SignOn());
    ASSERT_TRUE(client.SendMailFrom("loja@example.com", 321));
    ASSERT_TRUE(client.SendRcptTo("gerente@example.com"));
    // A lone "." and lines that start with one are doubled (transparency);
    // a dot elsewhere is left alone.
    ASSERT_TRUE(client.SendData({".", "..x", "normal.", ".end"}));
    ASSERT_TRUE(client.SignOff());
    // The login sends its credentials on the AUTH line itself. After DATA the four entries go out
    // as "..", "...x", "normal." and "..end", followed by the lone terminator.
    EXPECT_EQ(server.Received(),
              "EHLO client.test\r\n"
              "AUTH PLAIN AGFuYQBzM25oYQ==\r\n"
              "MAIL FROM:<loja@example.com> SIZE=321\r\n"
              "RCPT TO:<gerente@example.com>\r\n"
              "DATA\r\n"
              "..\r\n...x\r\nnormal.\r\n..end\r\n.\r\n"
              "QUIT\r\n");
}

// RFC 2195's worked example: user "tim", password "tanstaaftanstaaf".
TEST(SmtpClient, CramMd5AnswersTheRfcExample) {
    FakeSmtpConfig config;
    config.extensions = {"AUTH CRAM-MD5"};
    config.user = "tim";
    config.password = "tanstaaftanstaaf";
    // With fixed credentials and a fixed challenge the client's answer is fully determined, so it
    // is compared as the third command.
    config.cramChallenge = "<1896.697170952@postoffice.reston.mci.net>";
    FakeSmtpServer server(config);
    TSmtpClient client;
    Aim(client, server);
    client.UserName = "tim";
    client.Password = "tanstaaftanstaaf";
    ASSERT_TRUE(client.SignOn());
    EXPECT_TRUE(client.AuthDone());
    // The CRAM-MD5 answer arrives as its own line after "AUTH CRAM-MD5", not on the AUTH line.
    EXPECT_EQ(server.Commands(),
              (Lines{"EHLO client.test", "AUTH CRAM-MD5", "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw"}));
}

TEST(SmtpClient, LoginsAreTriedInAFixedOrder) {
    // authLine is the capability line the server advertises, replies overrides the server's answer
    // to a command, tried lists the AUTH commands expected in order, and done says whether a login
    // succeeds.
    struct Case {
        const char* name;
        std::string authLine;
        std::string password;
        std::map<std::string, std::string> replies;
        Lines tried;
        bool done;
    };
    const std::string refused = "535 5.7.8 no\r\n";
    // The client tries PLAIN, then LOGIN, then CRAM-MD5, then XOAUTH2, skipping any that are not
    // offered, whatever order the server lists them in; the older "AUTH=" capability form is read
    // as well.
    const Case cases[] = {
        {"LOGIN listed before PLAIN", "AUTH LOGIN PLAIN", "s3nha", {}, {"AUTH PLAIN"}, true},
        {"PLAIN refused, LOGIN next",
         "AUTH LOGIN PLAIN",
         "s3nha",
         {{"AUTH PLAIN", refused}},
         {"AUTH PLAIN", "AUTH LOGIN"},
         true},
        {"old AUTH= form", "AUTH=LOGIN", "s3nha", {}, {"AUTH LOGIN"}, true},
        {"CRAM-MD5 before XOAUTH2", "AUTH XOAUTH2 CRAM-MD5", "s3nha", {}, {"AUTH CRAM-MD5"}, true},
        {"every login refused",
         "AUTH XOAUTH2 CRAM-MD5 LOGIN PLAIN",
         "wrong",
         {},
         {"AUTH PLAIN", "AUTH LOGIN", "AUTH CRAM-MD5", "AUTH XOAUTH2"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpConfig config;
        config.extensions = {c.authLine};
        // The refusal case overrides only the AUTH PLAIN reply, so LOGIN then succeeds with the
        // right password; in the last case the wrong password makes the server refuse every method
        // itself.
        config.replies = c.replies;
        FakeSmtpServer server(config);
        TSmtpClient client;
        Aim(client, server);
        client.UserName = "ana";
        client.Password = c.password;
        const TSmtpResult signOn = client.SignOn();
        EXPECT_TRUE(signOn);  // a refused login never fails the sign-on
        EXPECT_EQ(client.AuthDone(), c.done);
        // The refusal named is the last method's.
        EXPECT_EQ(signOn.LoginProblem, c.done ? "" : "login refused: 535 5.7.8 Authentication credentials invalid");
        EXPECT_EQ(AuthCommands(server), c.tried);
        // The session is still in step: the next command gets its own reply.
        EXPECT_TRUE(client.SendMailFrom("loja@example.com", 0));
    }
}

// A connection that breaks off during one login method ends the sign-on
// there: no other method is sent into a closed connection, and the error
// reported is the one that broke it.
TEST(SmtpClient, LinkLostDuringALoginEndsTheSignOnWithItsOwnError) {
    FakeSmtpConfig config;
    config.extensions = {"AUTH PLAIN LOGIN CRAM-MD5"};
    // kClose makes the server drop the connection instead of answering AUTH PLAIN.
    config.replies["AUTH PLAIN"] = kClose;
    FakeSmtpServer server(config);
    TSmtpClient client;
    Aim(client, server);
    client.UserName = "ana";
    client.Password = "s3nha";
    const TSmtpResult signOn = client.SignOn();
    // The lost link takes precedence over the login: the outcome is LinkLost with the reset error,
    // and LoginProblem stays empty because no refusal was received.
    EXPECT_EQ(signOn.Outcome, TSmtpOutcome::LinkLost);
    EXPECT_EQ(signOn.SocketError, WSAECONNRESET);
    EXPECT_EQ(signOn.SocketErrorText, "Connection reset by peer");
    EXPECT_EQ(signOn.LoginProblem, "");
    EXPECT_FALSE(client.AuthDone());
    // LOGIN and CRAM-MD5 were also offered, yet neither was sent.
    EXPECT_EQ(AuthCommands(server), Lines{"AUTH PLAIN"});
    EXPECT_EQ(client.Sock().Socket(), -1);
}

TEST(SmtpClient, NoLoginWithoutCredentialsOrWithoutAuthCapability) {
    // Each pass lacks one precondition for a login. With false the server offers AUTH PLAIN but
    // the client has no user name; with true the client has a user name but the server offers no
    // AUTH. In both passes sign-on succeeds and no AUTH command is sent.
    for (bool credentials : {false, true}) {
        FakeSmtpConfig config;
        config.extensions = credentials ? Lines{"SIZE 100"} : Lines{"AUTH PLAIN"};
        FakeSmtpServer server(config);
        TSmtpClient client;
        Aim(client, server);
        if (credentials) client.UserName = "ana";
        EXPECT_TRUE(client.SignOn());
        EXPECT_FALSE(client.AuthDone());
        EXPECT_TRUE(AuthCommands(server).empty());
    }
}

TEST(SmtpClient, GreetingOtherThan220StopsBeforeEhlo) {
    FakeSmtpConfig config;
    config.greeting = "554 5.7.1 No service for you\r\n";
    FakeSmtpServer server(config);
    TSmtpClient client;
    Aim(client, server);
    const TSmtpResult signOn = client.SignOn();
    // A greeting other than 220 ends the sign-on as Refused, and its basic and enhanced codes are
    // parsed as for any other reply.
    EXPECT_EQ(signOn.Outcome, TSmtpOutcome::Refused);
    EXPECT_EQ(signOn.Code, 554);
    EXPECT_EQ(signOn.Reply, "554 5.7.1 No service for you");
    EXPECT_EQ(client.ResultCode(), 554);
    EXPECT_EQ(client.ResultString(), "554 5.7.1 No service for you");
    EXPECT_EQ(client.EnhCode1(), 5);
    EXPECT_EQ(client.EnhCode2(), 7);
    EXPECT_EQ(client.EnhCode3(), 1);
    EXPECT_EQ(signOn.SocketError, 0);  // the caller reports "0 - " for it
    // FailureText stays empty here, and the refusal is described by Reply.
    EXPECT_EQ(signOn.FailureText, "");
    client.Sock().Close();
    // The server saw no command at all, so EHLO was never sent.
    EXPECT_TRUE(server.Commands().empty());
}

TEST(SmtpClient, RefusedEhloFallsBackToHeloWithNothingElse) {
    FakeSmtpConfig config;
    config.replies["EHLO"] = "500 5.5.1 Command unrecognized\r\n";
    FakeSmtpServer server(config);
    TSmtpClient client;
    Aim(client, server);
    client.UserName = "ana";
    client.Password = "s3nha";
    const TSmtpResult signOn = client.SignOn();
    // After the HELO fallback the sign-on still succeeds; credentials are set but there is no
    // capability list, so the login is skipped and LoginProblem says why.
    EXPECT_TRUE(signOn);
    EXPECT_EQ(signOn.LoginProblem, "login not offered by the server");
    EXPECT_FALSE(client.ESMTP());
    EXPECT_FALSE(client.AuthDone());
    // HELO leaves no extended-session state: no capabilities and no SIZE.
    EXPECT_TRUE(client.ESMTPcap().empty());
    EXPECT_FALSE(client.ESMTPSize());
    EXPECT_EQ(server.Commands(), (Lines{"EHLO client.test", "HELO client.test"}));
}

TEST(SmtpClient, StartTlsNeverUnderImplicitTls) {
    FakeSmtpConfig config;
    config.security = FakeSmtpConfig::ImplicitTls;
    config.extensions = {"STARTTLS"};
    FakeSmtpServer server(config);
    TSmtpClient client;
    Aim(client, server);
    client.AutoTLS = true;
    // With both flags set the session is already encrypted from connect, so the STARTTLS the
    // server advertises goes unused.
    client.FullSSL = true;
    ASSERT_TRUE(client.SignOn());
    EXPECT_TRUE(client.SendMailFrom("a@example.com", 0));
    EXPECT_TRUE(client.SendRcptTo("b@example.com"));
    EXPECT_TRUE(client.SendData({"hello"}));
    EXPECT_TRUE(client.SignOff());
    EXPECT_FALSE(Contains(server.Commands(), "STARTTLS"));
    EXPECT_TRUE(server.UsedTls());
}

// STARTTLS asked for on a clear connection and not to be had (never offered,
// stripped by someone on the way, or EHLO refused so that only HELO is left):
// sign-on stops after the greeting exchange, before any credential.
TEST(SmtpClient, StartTlsThatIsNotOfferedStopsBeforeAnyCredential) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> replies;
        Lines commands;
    };
    // In both cases no STARTTLS capability reaches the client: the plain configuration omits it,
    // and a HELO reply carries no capabilities.
    const Case cases[] = {
        {"not offered", {}, {"EHLO client.test"}},
        {"EHLO refused, HELO accepted",
         {{"EHLO", "500 5.5.1 Command unrecognized\r\n"}},
         {"EHLO client.test", "HELO client.test"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpConfig config;  // plain: STARTTLS is not in its capabilities
        config.replies = c.replies;
        FakeSmtpServer server(config);
        TSmtpClient client;
        Aim(client, server);
        client.AutoTLS = true;
        client.UserName = "ana";
        client.Password = "s3nha";
        const TSmtpResult signOn = client.SignOn();
        // The missing STARTTLS is reported as Refused with the same text in FailureText, Reply and
        // ResultString. The socket is closed before any AUTH is sent, although credentials were
        // set.
        EXPECT_EQ(signOn.Outcome, TSmtpOutcome::Refused);
        EXPECT_EQ(signOn.FailureText, "STARTTLS not offered by the server");
        EXPECT_EQ(signOn.Reply, "STARTTLS not offered by the server");
        EXPECT_EQ(client.ResultString(), "STARTTLS not offered by the server");
        EXPECT_FALSE(client.AuthDone());
        EXPECT_EQ(client.Sock().Socket(), -1);
        EXPECT_EQ(server.Commands(), c.commands);
        EXPECT_EQ(server.Received().find("AUTH"), std::string::npos);
    }
}

TEST(SmtpClient, CapabilitiesAfterStartTlsComeFromTheSecondEhlo) {
    FakeSmtpConfig config;
    config.security = FakeSmtpConfig::StartTls;
    config.extensions = {"SIZE 5000"};
    FakeSmtpServer server(config);
    TSmtpClient client;
    Aim(client, server);
    client.AutoTLS = true;
    ASSERT_TRUE(client.SignOn());
    // STARTTLS is followed by a fresh EHLO over the encrypted link.
    EXPECT_EQ(server.Commands(), (Lines{"EHLO client.test", "STARTTLS", "EHLO client.test"}));
    // Only the second EHLO's list is kept: STARTTLS was offered before TLS, since the client sent
    // it, yet it is not among the capabilities.
    EXPECT_EQ(client.ESMTPcap(), Lines{"SIZE 5000"});
    EXPECT_TRUE(client.Sock().SSL().SSLEnabled());
}

// Bytes a server (or someone in the middle) sends after "220" but before the
// handshake arrive in clear text; they must not be read as if TLS had
// protected them.
TEST(SmtpClient, ClearTextSentAheadOfTheHandshakeIsDiscarded) {
    FakeSmtpConfig config;
    config.security = FakeSmtpConfig::StartTls;
    config.extensions = {"SIZE 5000"};
    // The STARTTLS reply carries an extra line after the 220, sent in clear text before the
    // handshake.
    config.replies["STARTTLS"] = "220 2.0.0 Ready\r\n250-INJECTED\r\n";
    FakeSmtpServer server(config);
    TSmtpClient client;
    Aim(client, server);
    client.AutoTLS = true;
    ASSERT_TRUE(client.SignOn());
    // The injected line becomes neither a capability nor the reply to a later command, so MAIL
    // FROM still gets its own reply.
    EXPECT_EQ(client.ESMTPcap(), Lines{"SIZE 5000"});
    EXPECT_TRUE(client.SendMailFrom("a@example.com", 0));
    EXPECT_EQ(client.ResultString(), "250 2.1.0 Ok");
}

TEST(SmtpClient, ReadReplyContinuationAndEnhancedCodes) {
    struct Case {
        const char* name;
        std::string reply;  // sent in one packet
        int code;
        Lines lines;
        int enh[3];
    };
    // A line continues the reply when its fourth character is a hyphen. Enhanced codes come only
    // from the first line and need one nonzero digit, then two parts of at most three digits each;
    // otherwise all three stay 0. A line too short for a code, or one whose code is not numeric,
    // gives code 0.
    const Case cases[] = {
        {"continuation lines read to the end",
         "250-first\r\n250-second\r\n250 last\r\n",
         250,
         {"250-first", "250-second", "250 last"},
         {0, 0, 0}},
        {"a hyphen after the fourth character ends the reply",
         "220 mail-server.example ready\r\n250 not part of it\r\n",
         220,
         {"220 mail-server.example ready"},
         {0, 0, 0}},
        {"enhanced code", "550 5.7.1 Relaying denied\r\n", 550, {"550 5.7.1 Relaying denied"}, {5, 7, 1}},
        {"enhanced code from the first line",
         "421-4.7.0 Try again later\r\n421 4.4.2 Bye\r\n",
         421,
         {"421-4.7.0 Try again later", "421 4.4.2 Bye"},
         {4, 7, 0}},
        {"longest parts allowed", "250 2.123.456 ok\r\n", 250, {"250 2.123.456 ok"}, {2, 123, 456}},
        {"first part zero", "250 0.1.0 x\r\n", 250, {"250 0.1.0 x"}, {0, 0, 0}},
        {"first part too long", "250 22.1.0 x\r\n", 250, {"250 22.1.0 x"}, {0, 0, 0}},
        {"second part too long", "250 2.1234.0 x\r\n", 250, {"250 2.1234.0 x"}, {0, 0, 0}},
        {"third part too long", "250 2.1.0000 x\r\n", 250, {"250 2.1.0000 x"}, {0, 0, 0}},
        {"no enhanced code", "250 fake.test\r\n", 250, {"250 fake.test"}, {0, 0, 0}},
        {"line shorter than a code", "25\r\n", 0, {"25"}, {0, 0, 0}},
        {"code not numeric", "2x0 what\r\n", 0, {"2x0 what"}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bare fake server sends the scripted bytes once and then waits for the client to
        // close, so ReadReply sees only this reply.
        test::FakeServer server([&](test::FakePeer& peer) {
            peer.Send(c.reply);
            peer.WaitForClose();
        });
        TSmtpClient client;
        client.TargetPort = server.Port();
        ASSERT_TRUE(client.Connect());
        const TSmtpResult reply = client.ReadReply();
        EXPECT_TRUE(reply);  // read whole, whatever its code
        EXPECT_EQ(reply.Code, c.code);
        // Reply and ResultString hold the last line, and FullResult holds every line of the reply.
        EXPECT_EQ(reply.Reply, c.lines.back());
        EXPECT_EQ(client.ResultCode(), c.code);
        EXPECT_EQ(client.FullResult(), c.lines);
        EXPECT_EQ(client.ResultString(), c.lines.back());
        EXPECT_EQ(client.EnhCode1(), c.enh[0]);
        EXPECT_EQ(client.EnhCode2(), c.enh[1]);
        EXPECT_EQ(client.EnhCode3(), c.enh[2]);
    }
}

// The greeting's CR comes alone; its LF arrives with the EHLO reply, which
// the server sends only after reading EHLO. A stray empty line would be
// taken for the EHLO reply and the client would fall back to HELO.
TEST(SmtpClient, LineEndSplitAcrossPacketsIsOneLineEnd) {
    FakeSmtpConfig config;
    config.greeting = "220 fake.test ready\r";
    config.replies["EHLO"] = "\n250-fake.test\r\n250 SIZE 100\r\n";
    FakeSmtpServer server(config);
    TSmtpClient client;
    Aim(client, server);
    ASSERT_TRUE(client.SignOn());
    EXPECT_TRUE(client.ESMTP());
    EXPECT_EQ(client.ESMTPcap(), Lines{"SIZE 100"});
    // No HELO was sent, so the lone CR and the later LF were joined into a single line end.
    EXPECT_EQ(server.Commands(), Lines{"EHLO client.test"});
}

TEST(SmtpClient, SizeAndDeliveryStatusParameters) {
    struct Case {
        const char* name;
        Lines extensions;
        int size;
        TDeliveryStatusNotification dsn;
        const char* mailFrom;
        const char* rcptTo;
    };
    // SIZE= is added only when the server offers SIZE and the size is above 0. With notifications
    // requested, MAIL FROM gains RET=FULL and RCPT TO gains NOTIFY and ORCPT, even when no
    // extension is offered, and SUCCESS comes first in NOTIFY whatever order the words were given
    // in.
    const Case cases[] = {
        {"SIZE offered", {"SIZE 10240000"}, 321, {}, "MAIL FROM:<a@x.com> SIZE=321", "RCPT TO:<b+tag@y.com>"},
        {"size 0 is not sent", {"SIZE 10240000"}, 0, {}, "MAIL FROM:<a@x.com>", "RCPT TO:<b+tag@y.com>"},
        {"SIZE not offered", {"8BITMIME"}, 321, {}, "MAIL FROM:<a@x.com>", "RCPT TO:<b+tag@y.com>"},
        {"success and failure notices",
         {"SIZE 10240000"},
         321,
         {dsnSucecess, dsnFailure},
         "MAIL FROM:<a@x.com> SIZE=321 RET=FULL",
         // ORCPT carries the address as xtext: "+" is written "+2B".
         "RCPT TO:<b+tag@y.com> NOTIFY=SUCCESS,FAILURE ORCPT=rfc822;b+2Btag@y.com"},
        {"words in a fixed order",
         {},
         0,
         {dsnDelay, dsnSucecess},
         "MAIL FROM:<a@x.com> RET=FULL",
         "RCPT TO:<b+tag@y.com> NOTIFY=SUCCESS,DELAY ORCPT=rfc822;b+2Btag@y.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpConfig config;
        config.extensions = c.extensions;
        FakeSmtpServer server(config);
        TSmtpClient client;
        Aim(client, server);
        client.DeliveryStatusNotification = c.dsn;
        ASSERT_TRUE(client.SignOn());
        EXPECT_TRUE(client.SendMailFrom("a@x.com", c.size));
        EXPECT_TRUE(client.SendRcptTo("b+tag@y.com"));
        const Lines commands = server.Commands();
        // No credentials are set, so the server sees only EHLO, MAIL FROM and RCPT TO.
        ASSERT_EQ(commands.size(), 3u);
        EXPECT_EQ(commands[1], c.mailFrom);
        EXPECT_EQ(commands[2], c.rcptTo);
    }
}

TEST(SmtpClient, SizeCapabilityAndCapabilityLookup) {
    struct Case {
        Lines extensions;
        bool esmtpSize;
        int maxSize;
    };
    // Capability names match regardless of case; SIZE with no number, or with a value that is not
    // a number, still counts as offered but gives MaxSize 0.
    const Case cases[] = {
        {{"size 10240000", "Auth plain"}, true, 10240000},
        {{"SIZE"}, true, 0},
        {{"SIZE unlimited"}, true, 0},
        {{"8BITMIME"}, false, 0},
    };
    for (const Case& c : cases) {
        FakeSmtpConfig config;
        config.extensions = c.extensions;
        FakeSmtpServer server(config);
        TSmtpClient client;
        Aim(client, server);
        ASSERT_TRUE(client.SignOn());
        EXPECT_EQ(client.ESMTPSize(), c.esmtpSize) << c.extensions[0];
        EXPECT_EQ(client.MaxSize(), c.maxSize) << c.extensions[0];
        // FindCapability matches a prefix regardless of case and returns the line as the server
        // wrote it, or an empty string when nothing matches.
        EXPECT_EQ(client.FindCapability("8bit"), c.extensions[0] == "8BITMIME" ? "8BITMIME" : "");
    }
    FakeSmtpConfig config;
    config.extensions = {"size 100", "Auth plain"};
    FakeSmtpServer server(config);
    TSmtpClient client;
    Aim(client, server);
    ASSERT_TRUE(client.SignOn());
    EXPECT_EQ(client.FindCapability("AUTH "), "Auth plain");
    EXPECT_EQ(client.FindCapability("STARTTLS"), "");
}

TEST(SmtpClient, DataIsSentInBatchesOfAbout1500Bytes) {
    FakeSmtpServer server(FakeSmtpConfig{});
    TSmtpClient client;
    Aim(client, server);
    ASSERT_TRUE(client.SignOn());
    ASSERT_TRUE(client.SendMailFrom("a@x.com", 0));
    ASSERT_TRUE(client.SendRcptTo("b@y.com"));
    // Forty lines of 98 bytes plus CR LF make 4000 bytes of data.
    const Lines lines(40, std::string(98, 'x'));  // 100 bytes each with CR LF
    Lines writes;
    client.Sock().OnStatus = [&](TBlockingSocket&, THookSocketReason reason, const std::string& value) {
        if (reason == HR_WriteCount) writes.push_back(value);
    };
    ASSERT_TRUE(client.SendData(lines));
    // The writes are "DATA\r\n" (6 bytes), the data in chunks of 1500, 1500 and 1000 bytes, and
    // finally the 3-byte ".\r\n" terminator on its own.
    EXPECT_EQ(writes, (Lines{"6", "1500", "1500", "1000", "3"}));
    std::string expected;
    for (const std::string& line : lines) expected += line + "\r\n";
    EXPECT_EQ(server.Messages(), Lines{expected});
}

// An entry that still holds line breaks must not end the data early or
// smuggle a bare line end to the server.
TEST(SmtpClient, LineBreaksInsideAnEntryAreLinesOfTheirOwn) {
    FakeSmtpServer server(FakeSmtpConfig{});
    TSmtpClient client;
    Aim(client, server);
    ASSERT_TRUE(client.SignOn());
    ASSERT_TRUE(client.SendMailFrom("a@x.com", 0));
    ASSERT_TRUE(client.SendRcptTo("b@y.com"));
    ASSERT_TRUE(client.SendData({"first\r\n.\r\nMAIL FROM:<evil@z.com>", "bare\nlf", "bare\rcr"}));
    // CR LF, bare LF and bare CR each become a CR LF line end, and the lone "." line is doubled,
    // so the embedded MAIL FROM stays message text.
    EXPECT_EQ(server.Messages(), Lines{"first\r\n..\r\nMAIL FROM:<evil@z.com>\r\nbare\r\nlf\r\nbare\r\ncr\r\n"});
    const Lines commands = server.Commands();
    // The client's own MAIL FROM is still the only one the server took as a command.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "MAIL FROM:<a@x.com>"), 1);
}

TEST(SmtpClient, AddressWithALineBreakIsRefusedUnsent) {
    FakeSmtpServer server(FakeSmtpConfig{});
    TSmtpClient client;
    Aim(client, server);
    ASSERT_TRUE(client.SignOn());
    // The address is checked before anything is sent: the result is Refused with code 0 and a
    // locally made reply text.
    const TSmtpResult from = client.SendMailFrom("a@x.com>\r\nRCPT TO:<evil@z.com", 0);
    EXPECT_EQ(from.Outcome, TSmtpOutcome::Refused);
    EXPECT_EQ(from.Code, 0);
    EXPECT_EQ(from.Reply, "Line break in the sender address");
    EXPECT_EQ(client.ResultCode(), 0);
    const TSmtpResult to = client.SendRcptTo("b@y.com>\nDATA");
    EXPECT_EQ(to.Outcome, TSmtpOutcome::Refused);
    EXPECT_EQ(to.Reply, "Line break in the recipient address");
    // The refusals leave the session usable, and an address without a line break still goes
    // through.
    EXPECT_TRUE(client.SendMailFrom("a@x.com", 0));
    EXPECT_EQ(server.Received().find("evil"), std::string::npos);
    // There is no AUTH here because no credentials are set.
    EXPECT_EQ(server.Commands(), (Lines{"EHLO client.test", "MAIL FROM:<a@x.com>"}));
}

TEST(SmtpClient, FailuresCarryTheReplyAndTheSocketError) {
    struct Case {
        const char* name;
        FakeSmtpConfig config;
        bool fullSsl;
        int timeout;  // short only where the time-out is the point
        int error;
        const char* text;  // nullptr: any text from the TLS library
    };
    FakeSmtpConfig silent;
    silent.greeting = kSilent;
    FakeSmtpConfig closing;
    closing.greeting = kClose;
    // Each case pairs a socket error code with its text: silence until the 300 ms timeout, a close
    // instead of a greeting, and an implicit TLS handshake against a server that speaks clear
    // text.
    const Case cases[] = {
        {"server goes silent", silent, false, 300, 10060, "Connection timed out"},
        {"server drops the connection", closing, false, 5000, 10054, "Connection reset by peer"},
        {"implicit TLS against a clear-text server", FakeSmtpConfig{}, true, 5000, 10091, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpServer server(c.config);
        TSmtpClient client;
        Aim(client, server);
        client.Timeout = c.timeout;
        client.FullSSL = c.fullSsl;
        const TSmtpResult signOn = client.SignOn();
        EXPECT_TRUE(signOn.LinkLost());
        EXPECT_EQ(signOn.Code, 0);
        EXPECT_EQ(signOn.Reply, "");
        EXPECT_EQ(client.ResultCode(), 0);
        EXPECT_EQ(client.ResultString(), "");
        EXPECT_EQ(signOn.SocketError, c.error);
        EXPECT_EQ(client.Sock().LastErrorCode(), c.error);
        // The TLS failure text comes from the TLS library, so it is only required to be non-empty
        // and to differ from the generic "Network subsystem is unusable" text.
        if (c.text) {
            EXPECT_EQ(signOn.SocketErrorText, c.text);
        } else {
            EXPECT_NE(signOn.SocketErrorText, "Network subsystem is unusable");
            EXPECT_FALSE(signOn.SocketErrorText.empty());
        }
        // The socket's own last error matches what the result reports.
        EXPECT_EQ(client.Sock().LastErrorText(), signOn.SocketErrorText);
    }
    // Nothing listening, and a name that does not resolve.
    test::RefusingPort refusing;
    // Both targets use a port with nothing listening; the second also has a host name that does
    // not resolve.
    const std::pair<std::string, std::pair<int, const char*>> targets[] = {
        {"127.0.0.1", {10061, "Connection refused"}}, {"no..such..host", {11001, "Host not found"}}};
    for (const auto& [host, expected] : targets) {
        TSmtpClient client;
        client.TargetHost = host;
        client.TargetPort = refusing.Port();
        const TSmtpResult signOn = client.SignOn();
        EXPECT_EQ(signOn.Outcome, TSmtpOutcome::LinkLost);
        EXPECT_EQ(signOn.SocketError, expected.first);
        EXPECT_EQ(signOn.SocketErrorText, expected.second);
        EXPECT_EQ(signOn.FailureText, "");  // the socket's error says it all
    }
}

TEST(SmtpClient, SilenceMidSessionTimesOut) {
    FakeSmtpConfig config;
    config.replies["MAIL"] = kSilent;
    FakeSmtpServer server(config);
    TSmtpClient client;
    Aim(client, server);
    ASSERT_TRUE(client.SignOn());
    // The shorter timeout is set after sign-on and governs the later wait for the MAIL reply.
    client.Timeout = 300;
    const TSmtpResult from = client.SendMailFrom("a@x.com", 0);
    EXPECT_EQ(from.Outcome, TSmtpOutcome::LinkLost);
    EXPECT_EQ(from.Code, 0);
    EXPECT_EQ(from.SocketError, WSAETIMEDOUT);
    // FailureText names the command whose reply never came.
    EXPECT_EQ(from.FailureText, "timed out waiting for the reply to MAIL FROM");
}

TEST(SmtpClient, SignOffFailsWhenQuitIsNotAnsweredThoughTheMessageWentOut) {
    FakeSmtpConfig config;
    config.replies["QUIT"] = kClose;
    FakeSmtpServer server(config);
    TSmtpClient client;
    Aim(client, server);
    ASSERT_TRUE(client.SignOn());
    ASSERT_TRUE(client.SendMailFrom("a@x.com", 0));
    ASSERT_TRUE(client.SendRcptTo("b@y.com"));
    ASSERT_TRUE(client.SendData({"accepted"}));
    const TSmtpResult quit = client.SignOff();
    // Only the QUIT exchange failed: the result is LinkLost, yet the server had already stored the
    // message.
    EXPECT_EQ(quit.Outcome, TSmtpOutcome::LinkLost);
    EXPECT_EQ(quit.SocketError, WSAECONNRESET);
    EXPECT_EQ(client.Sock().Socket(), -1);
    EXPECT_EQ(server.Messages(), Lines{"accepted\r\n"});
}

TEST(SmtpClient, RepeatedSignOnStartsAfresh) {
    FakeSmtpServer server(FakeSmtpConfig{});
    TSmtpClient client;
    Aim(client, server);
    ASSERT_TRUE(client.SignOn());
    ASSERT_TRUE(client.SignOn());
    // Each SignOn opens a new connection, and the second session works on its own.
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_TRUE(client.SendMailFrom("a@x.com", 0));
}

TEST(SmtpClient, StartsWithTheSmtpDefaults) {
    TNetClient base;
    // The base client starts with port "0" and 5000 ms; the SMTP client uses port "25" and 60000
    // ms. Ports are held as strings.
    EXPECT_EQ(base.TargetPort, "0");
    EXPECT_EQ(base.Timeout, 5000);
    TSmtpClient client;
    EXPECT_EQ(client.TargetHost, "127.0.0.1");
    EXPECT_EQ(client.TargetPort, "25");
    EXPECT_EQ(client.IPInterface, "0.0.0.0");
    EXPECT_EQ(client.Timeout, 60000);
    // SystemName, the name sent in EHLO and HELO, defaults to the socket's local host name.
    EXPECT_EQ(client.SystemName, client.Sock().LocalHostName());
    EXPECT_FALSE(client.SystemName.empty());
    EXPECT_TRUE(client.Sock().ConvertLineEnd);
    // The socket's Owner points back at the client that holds it.
    EXPECT_EQ(client.Sock().Owner, &client);
    EXPECT_FALSE(client.AutoTLS);
    EXPECT_FALSE(client.FullSSL);
}

}  // namespace
}  // namespace nota::test
