// A scripted SMTP server for the client tests. By default it answers like a
// small, well-behaved server (capabilities, the four logins against one
// user, MAIL/RCPT/DATA/QUIT); any command can be given a reply of its own,
// or be answered by closing the connection or by silence.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/fake_smtp_peer.h"

namespace nota::test {

struct FakeSmtpConfig {
    enum Security { Plain, StartTls, ImplicitTls };
    Security security = Plain;
    // Raw bytes of the greeting (or kClose / kSilent).
    std::string greeting = "220 fake.test ESMTP ready\r\n";
    // Capability lines after the first EHLO line; "STARTTLS" is added while
    // a StartTls server is still in clear text.
    std::vector<std::string> extensions = {"SIZE 10240000", "AUTH PLAIN LOGIN CRAM-MD5 XOAUTH2", "8BITMIME"};
    std::string user = "ana";
    std::string password = "s3nha";
    std::string cramChallenge = "<1896.697170952@postoffice.reston.mci.net>";
    // Replies by command: "EHLO", "MAIL", "AUTH PLAIN", "QUIT", ... A
    // "STARTTLS" reply that starts with "220" is followed by the handshake.
    std::map<std::string, std::string> replies;
    // The same, for the first connection only (later ones fall back to
    // `replies` and the defaults).
    std::map<std::string, std::string> firstConnectionReplies;
    // The reply to the end of the message data.
    std::string dataReply = "250 2.0.0 Ok: queued as 1\r\n";
};

// Reply values that are actions rather than bytes. Bytes may come before an
// action ("354 go ahead\r\n" + kStall): they are sent first.
extern const std::string kClose;   // close the connection without a word
extern const std::string kSilent;  // say nothing until the client goes away
// Read nothing more and say nothing until the client goes away.
extern const std::string kStall;
// A reply line that never ends, and a multi-line reply that never ends:
// sent until the client goes away (or 16 MB have gone).
extern const std::string kEndlessLine;
extern const std::string kEndlessReply;
// `bytes`, sent only after `ms` milliseconds of silence.
std::string Late(int ms, const std::string& bytes);

class FakeSmtpServer {
public:
    explicit FakeSmtpServer(FakeSmtpConfig config);

    std::string Port() const { return server_->Port(); }
    int Connections() const { return server_->Connections(); }
    // Every byte the client sent (decrypted), over all connections.
    std::string Received() const { return server_->Received(); }
    // Command lines in order (AUTH continuation lines included).
    std::vector<std::string> Commands() const;
    // Message data as it came on the wire, up to the terminating dot line.
    std::vector<std::string> Messages() const;
    // True when the last session ran (at least partly) over TLS.
    bool UsedTls() const;
    // Bytes of the endless replies that went out before the client left.
    size_t EndlessBytesSent() const { return endlessSent_.load(); }

private:
    void Session(FakePeer& peer);
    bool Answer(FakePeer& peer, const std::string& verb, const std::string& reply);
    std::string EhloReply(bool inTls) const;
    std::string Authenticate(FakePeer& peer, const std::string& mechanism, const std::string& argument);
    bool ReadLine(FakePeer& peer, std::string& line);

    FakeSmtpConfig config_;
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::vector<std::string> messages_;
    bool usedTls_ = false;
    int sessions_ = 0;  // only the server thread touches it
    std::atomic<size_t> endlessSent_{0};
    std::unique_ptr<FakeServer> server_;  // last: its thread uses the rest
};

}  // namespace nota::test
