// The SMTP client against servers that misbehave on purpose: silent at each
// step, replies without end. Every wait ends, says what it was waiting for,
// and leaves the connection closed rather than out of step.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "mail/transport/socket_errors.h"
#include "mail/transport/transport.h"
#include "support/fake_smtp_server.h"

namespace nota {
namespace {

using namespace std::chrono_literals;
using test::FakeSmtpConfig;
using test::FakeSmtpServer;

void AimQuick(TSmtpClient& client, const FakeSmtpServer& server) {
    client.TargetHost = "127.0.0.1";
    client.TargetPort = server.Port();
    client.SystemName = "client.test";
    client.Timeout = 300;
}

// A whole message dialogue; the result of the first step that fails, or of
// the last.
TSmtpResult Deliver(TSmtpClient& client) {
    const std::function<TSmtpResult()> steps[] = {[&] { return client.SignOn(); },
                                                  [&] { return client.SendMailFrom("a@example.com", 0); },
                                                  [&] { return client.SendRcptTo("b@example.com"); },
                                                  [&] {
                                                      return client.SendData({"Subject: x", "", "body"});
                                                  },
                                                  [&] { return client.SignOff(); }};
    TSmtpResult result;
    for (const auto& step : steps) {
        result = step();
        if (!result) break;
    }
    return result;
}

// The socket's ConnectionTimeout is left at 0 throughout: the handshakes are
// bounded by the reply time-out all the same.
TEST(SmtpHostile, EverySilenceTimesOutAndSaysWhere) {
    struct Case {
        const char* name;
        std::function<void(FakeSmtpConfig&, TSmtpClient&)> setUp;
        std::string failure;  // "{where}" stands for 127.0.0.1:<port>
        TSmtpOutcome outcome;
    };
    const Case cases[] = {
        // Silence before the greeting is what a port expecting TLS from the
        // first byte looks like to a client that does not start it.
        {"greeting", [](FakeSmtpConfig& c, TSmtpClient&) { c.greeting = test::kSilent; },
         "timed out waiting for the greeting; the port may expect TLS from the first byte (SSL=1)",
         TSmtpOutcome::GreetingTimedOut},
        {"implicit TLS handshake",
         [](FakeSmtpConfig& c, TSmtpClient& client) {
             c.greeting = test::kSilent;  // a plain server: the client's hello goes unanswered
             client.FullSSL = true;
         },
         "timed out in the TLS handshake with {where}", TSmtpOutcome::LinkLost},
        {"STARTTLS handshake",
         [](FakeSmtpConfig& c, TSmtpClient& client) {
             c.security = FakeSmtpConfig::StartTls;
             c.replies["STARTTLS"] = "220 go ahead\r\n" + test::kSilent;
             client.AutoTLS = true;
         },
         "timed out in the TLS handshake after STARTTLS", TSmtpOutcome::LinkLost},
        {"EHLO", [](FakeSmtpConfig& c, TSmtpClient&) { c.replies["EHLO"] = test::kSilent; },
         "timed out waiting for the reply to EHLO", TSmtpOutcome::LinkLost},
        {"MAIL", [](FakeSmtpConfig& c, TSmtpClient&) { c.replies["MAIL"] = test::kSilent; },
         "timed out waiting for the reply to MAIL FROM", TSmtpOutcome::LinkLost},
        {"RCPT", [](FakeSmtpConfig& c, TSmtpClient&) { c.replies["RCPT"] = test::kSilent; },
         "timed out waiting for the reply to RCPT TO", TSmtpOutcome::LinkLost},
        {"DATA", [](FakeSmtpConfig& c, TSmtpClient&) { c.replies["DATA"] = test::kSilent; },
         "timed out waiting for the reply to DATA", TSmtpOutcome::LinkLost},
        {"end of data", [](FakeSmtpConfig& c, TSmtpClient&) { c.dataReply = test::kSilent; },
         "timed out waiting for the reply to the end of the message data", TSmtpOutcome::DataOutcomeUnknown},
        {"QUIT", [](FakeSmtpConfig& c, TSmtpClient&) { c.replies["QUIT"] = test::kSilent; },
         "timed out waiting for the reply to QUIT", TSmtpOutcome::LinkLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpConfig config;
        TSmtpClient client;
        c.setUp(config, client);
        FakeSmtpServer server(config);
        AimQuick(client, server);
        const auto start = std::chrono::steady_clock::now();
        const TSmtpResult result = Deliver(client);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        std::string expected = c.failure;
        if (const size_t at = expected.find("{where}"); at != std::string::npos)
            expected.replace(at, 7, "127.0.0.1:" + server.Port());
        EXPECT_EQ(result.FailureText, expected);
        EXPECT_EQ(result.Outcome, c.outcome);
        EXPECT_TRUE(result.LinkLost());
        // Closed: a late reply can never be read as the answer to another command.
        EXPECT_EQ(client.Sock().Socket(), -1);
    }
}

// A reply that never ends, in one line or in lines: the client stops at its
// bounds, long before the server has sent all it would.
TEST(SmtpHostile, RepliesWithoutEndAreCutOffAtTheirBounds) {
    struct Case {
        const char* name;
        const std::string& action;
        std::string failure;
    };
    const Case cases[] = {
        {"endless line", test::kEndlessLine, "a reply line longer than 65536 bytes (waiting for the reply to EHLO)"},
        {"endless multi-line reply", test::kEndlessReply,
         "a reply of more than 500 lines (waiting for the reply to EHLO)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpConfig config;
        config.replies["EHLO"] = c.action;
        FakeSmtpServer server(config);
        TSmtpClient client;
        AimQuick(client, server);
        client.Timeout = 5000;
        const TSmtpResult signOn = client.SignOn();
        EXPECT_EQ(signOn.FailureText, c.failure);
        EXPECT_EQ(signOn.Outcome, TSmtpOutcome::LinkLost);
        EXPECT_EQ(client.Sock().Socket(), -1);
        EXPECT_LE(client.FullResult().size(), static_cast<size_t>(TSmtpClient::MaxReplyLines));
    }
}

// A long reply within the bounds is read whole: the bounds are generous.
TEST(SmtpHostile, LongRepliesWithinTheBoundsAreRead) {
    FakeSmtpConfig config;
    std::string reply;
    for (int i = 0; i < 499; ++i) reply += "250-" + std::string(i == 0 ? 60000 : 20, 'c') + "\r\n";
    config.replies["EHLO"] = reply + "250 last\r\n";
    FakeSmtpServer server(config);
    TSmtpClient client;
    AimQuick(client, server);
    client.Timeout = 5000;
    const TSmtpResult signOn = client.SignOn();
    ASSERT_TRUE(signOn) << signOn.FailureText;
    EXPECT_EQ(client.FullResult().size(), 500u);
    EXPECT_EQ(client.ESMTPcap().back(), "last");
}

// A server that takes DATA and then reads nothing more: the client's sends
// fill the buffers and would block for good; the send time-out ends them.
TEST(SmtpHostile, AServerThatStopsReadingCannotHoldTheSend) {
    for (const auto security : {FakeSmtpConfig::Plain, FakeSmtpConfig::ImplicitTls}) {
        SCOPED_TRACE(security);
        FakeSmtpConfig config;
        config.security = security;
        config.replies["DATA"] = "354 go ahead\r\n" + test::kStall;
        FakeSmtpServer server(config);
        TSmtpClient client;
        AimQuick(client, server);
        client.FullSSL = security == FakeSmtpConfig::ImplicitTls;
        client.Sock().NonblockSendTimeout = 300;
        const TSmtpResult signOn = client.SignOn();
        ASSERT_TRUE(signOn) << signOn.SocketErrorText;
        ASSERT_TRUE(client.SendMailFrom("a@example.com", 0));
        ASSERT_TRUE(client.SendRcptTo("b@example.com"));
        const std::vector<std::string> lines(200000, std::string(76, 'z'));  // about 15 MB
        const auto start = std::chrono::steady_clock::now();
        const TSmtpResult data = client.SendData(lines);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        EXPECT_EQ(data.FailureText, "timed out sending the message data");
        // The end of the data never went out: the message cannot have been taken.
        EXPECT_EQ(data.Outcome, TSmtpOutcome::LinkLost);
    }
}

}  // namespace
}  // namespace nota
