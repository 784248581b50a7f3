/*
 * Scripts an SMTP server on top of FakeServer. Each accepted connection runs Session, which sends
 * the configured greeting, then reads command lines, picks a reply for each and passes it to
 * Answer. A reply is plain bytes, optionally followed by an action marker that starts with byte
 * 0x01 (close, silent, stall, endless output, delayed send), which Answer carries out. Commands,
 * received messages and TLS use are kept under mutex_, because the session runs on the server's
 * thread while the test reads them.
 */
#include "support/fake_smtp_server.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <poll.h>

#include <cctype>
#include <chrono>
#include <thread>

#include "mail/codecs/base64.h"

namespace nota::test {

// "\x01" stands apart: "\x01close" would read as the one byte 0x1C.
const std::string kClose =
    "\x01"
    "close";
// Each marker begins with 0x01, which Answer looks for to separate bytes from the action.
const std::string kSilent = "\x01silent";
const std::string kStall = "\x01stall";
const std::string kEndlessLine =
    "\x01"
    "endless-line";
const std::string kEndlessReply =
    "\x01"
    "endless-reply";

// For example, Late(200, "250 Ok\r\n") gives "\x01late:200:250 Ok\r\n", which Answer reads as a
// 200 ms wait before sending "250 Ok\r\n".
std::string Late(int ms, const std::string& bytes) { return "\x01late:" + std::to_string(ms) + ":" + bytes; }

namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// HMAC-MD5 from OpenSSL: an oracle independent of the client's own code.
std::string ReferenceCramDigest(const std::string& key, const std::string& challenge) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(challenge.data()),
         challenge.size(), mac, &length);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[mac[i] >> 4];
        hex += kHex[mac[i] & 15];
    }
    return hex;
}

std::string Decode(const std::string& text) {
    std::string out;
    // Invalid base64 yields a fixed marker string instead of partial output.
    if (!Base64Decode(text, out)) return "\x01invalid";
    return out;
}

}  // namespace

FakeSmtpServer::FakeSmtpServer(FakeSmtpConfig config) : config_(std::move(config)) {
    // Accepting starts at once. With ImplicitTls, each connection does its TLS handshake before
    // Session runs.
    server_ = std::make_unique<FakeServer>([this](FakePeer& peer) { Session(peer); },
                                           config_.security == FakeSmtpConfig::ImplicitTls);
}

std::vector<std::string> FakeSmtpServer::Commands() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return commands_;
}

std::vector<std::string> FakeSmtpServer::Messages() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return messages_;
}

bool FakeSmtpServer::UsedTls() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return usedTls_;
}

bool FakeSmtpServer::ReadLine(FakePeer& peer, std::string& line) {
    if (!peer.ReadLine(line)) return false;
    std::lock_guard<std::mutex> guard(mutex_);
    // Every line read through here is recorded, AUTH continuation lines included.
    commands_.push_back(line);
    return true;
}

// Sends a reply or carries out an action; false when the session is over.
bool FakeSmtpServer::Answer(FakePeer& peer, const std::string& verb, const std::string& reply) {
    // Splits at the first 0x01. For example, "250 Ok\r\n\x01close" sends "250 Ok\r\n" and then
    // ends the session. Without a marker the action is empty.
    const size_t mark = reply.find('\x01');
    const std::string bytes = reply.substr(0, mark);
    const std::string action = mark == std::string::npos ? std::string() : reply.substr(mark);
    if (!bytes.empty() && !peer.Send(bytes)) return false;
    if (action == kClose) return false;
    if (action == kSilent) {
        // Sends nothing more and waits up to 10 s for the client to give up.
        peer.WaitForClose(10000);
        return false;
    }
    if (action == kStall) {
        // Not a byte read: the client's sends fill the buffers and block.
        // POLLRDHUP still tells when it has gone.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until && !peer.Stopping()) {
            pollfd p{peer.Fd(), POLLRDHUP, 0};
            if (::poll(&p, 1, 50) > 0) break;
        }
        return false;
    }
    // The endless actions write 64 KiB chunks until 16 MiB have gone out in total or a send fails.
    // endlessSent_ is not reset here, so that cap covers every session.
    if (action == kEndlessLine || action == kEndlessReply) {
        std::string chunk;
        if (action == kEndlessLine) {
            chunk.assign(65536, 'x');
        } else {
            while (chunk.size() < 65536) chunk += "250-" + std::string(60, 'y') + "\r\n";
        }
        while (endlessSent_.load() < (16u << 20) && peer.Send(chunk)) endlessSent_ += chunk.size();
        return false;
    }
    if (action.rfind("\x01late:", 0) == 0) {
        // find(':', 6) skips the colon of "\x01late:" at index 5. For "\x01late:200:250 Ok", the
        // delay is 200 and "250 Ok" is sent.
        const size_t colon = action.find(':', 6);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(action.substr(6, colon - 6))));
        return peer.Send(action.substr(colon + 1)) && verb != "QUIT";
    }
    // An empty reply with no action it knows ends the session.
    if (bytes.empty()) return false;
    // A 220 reply to STARTTLS, built-in or configured, switches to TLS only after the reply has
    // been sent.
    if (verb == "STARTTLS" && reply.rfind("220", 0) == 0) {
        if (!peer.StartTls()) return false;
        std::lock_guard<std::mutex> guard(mutex_);
        usedTls_ = true;
    }
    // QUIT ends the session after its reply has gone out.
    return verb != "QUIT";
}

std::string FakeSmtpServer::EhloReply(bool inTls) const {
    std::vector<std::string> lines = {"fake.test greets you"};
    lines.insert(lines.end(), config_.extensions.begin(), config_.extensions.end());
    // STARTTLS is advertised only before the connection is in TLS.
    if (config_.security == FakeSmtpConfig::StartTls && !inTls) lines.push_back("STARTTLS");
    std::string reply;
    // Every line except the last starts with "250-", and the last with "250 ". A greeting plus two
    // extensions gives 250-, 250-, 250 .
    for (size_t i = 0; i < lines.size(); ++i) reply += (i + 1 < lines.size() ? "250-" : "250 ") + lines[i] + "\r\n";
    return reply;
}

// Returns the reply for Session to send, or kClose when an exchange broke off midway.
std::string FakeSmtpServer::Authenticate(FakePeer& peer, const std::string& mechanism, const std::string& argument) {
    const std::string ok = "235 2.7.0 Authentication successful\r\n";
    const std::string refused = "535 5.7.8 Authentication credentials invalid\r\n";
    const FakeSmtpConfig& c = config_;
    std::string line;
    if (mechanism == "PLAIN") {
        // PLAIN expects an empty authorization identity, then user and password, each preceded by
        // a zero byte.
        return Decode(argument) == std::string(1, '\0') + c.user + std::string(1, '\0') + c.password ? ok : refused;
    }
    if (mechanism == "LOGIN") {
        // LOGIN sends two 334 prompts, each answered by one base64 line: the user, then the
        // password.
        if (!peer.Send("334 VXNlcm5hbWU6\r\n") || !ReadLine(peer, line)) return kClose;
        const std::string user = Decode(line);
        if (!peer.Send("334 UGFzc3dvcmQ6\r\n") || !ReadLine(peer, line)) return kClose;
        return user == c.user && Decode(line) == c.password ? ok : refused;
    }
    if (mechanism == "CRAM-MD5") {
        if (!peer.Send("334 " + Base64Encode(c.cramChallenge) + "\r\n") || !ReadLine(peer, line)) return kClose;
        // The answer must be base64 of the user, a space, and the lowercase hex HMAC-MD5 of the
        // challenge keyed with the password.
        return Decode(line) == c.user + " " + ReferenceCramDigest(c.password, c.cramChallenge) ? ok : refused;
    }
    if (mechanism == "XOAUTH2") {
        // Expects user=, then auth=Bearer with the password as the token, the parts separated by
        // 0x01 and closed by two of them.
        if (Decode(argument) == "user=" + c.user + "\x01" + "auth=Bearer " + c.password + "\x01\x01") return ok;
        // The error comes as a challenge; the client answers with an empty line.
        if (!peer.Send("334 eyJzdGF0dXMiOiI0MDEifQ==\r\n") || !ReadLine(peer, line)) return kClose;
        return refused;
    }
    return "504 5.5.4 Unrecognized authentication type\r\n";
}

void FakeSmtpServer::Session(FakePeer& peer) {
    if (peer.InTls()) {
        std::lock_guard<std::mutex> guard(mutex_);
        usedTls_ = true;
    }
    // firstConnectionReplies apply only while this count is 1.
    ++sessions_;
    if (!Answer(peer, "", config_.greeting)) return;
    std::string line;
    while (ReadLine(peer, line)) {
        const size_t blank = line.find(' ');
        // Only the verb is uppercased; the argument keeps its case.
        std::string verb = Upper(line.substr(0, blank));
        std::string argument = blank == std::string::npos ? "" : line.substr(blank + 1);
        std::string mechanism;
        if (verb == "AUTH") {
            const size_t space = argument.find(' ');
            mechanism = Upper(argument.substr(0, space));
            argument = space == std::string::npos ? "" : argument.substr(space + 1);
            // AUTH is looked up with its mechanism, e.g. "AUTH PLAIN", so a configuration can
            // override a single mechanism.
            verb = "AUTH " + mechanism;
        }
        std::string reply;
        const auto first = config_.firstConnectionReplies.find(verb);
        const auto custom = config_.replies.find(verb);
        // First-connection replies win, then configured replies, then the built-in ones. A
        // configured AUTH reply therefore bypasses Authenticate.
        if (sessions_ == 1 && first != config_.firstConnectionReplies.end()) {
            reply = first->second;
        } else if (custom != config_.replies.end()) {
            reply = custom->second;
        } else if (verb == "EHLO") {
            reply = EhloReply(peer.InTls());
        } else if (verb == "HELO") {
            reply = "250 fake.test\r\n";
        } else if (verb == "STARTTLS") {
            reply = config_.security == FakeSmtpConfig::StartTls && !peer.InTls() ? "220 2.0.0 Ready to start TLS\r\n"
                                                                                  : "454 4.7.0 TLS not available\r\n";
        } else if (!mechanism.empty()) {
            reply = Authenticate(peer, mechanism, argument);
        } else if (verb == "MAIL") {
            reply = "250 2.1.0 Ok\r\n";
        } else if (verb == "RCPT") {
            reply = "250 2.1.5 Ok\r\n";
        } else if (verb == "DATA") {
            if (!peer.Send("354 End data with <CR><LF>.<CR><LF>\r\n")) return;
            std::string data;
            // The terminator is CR LF "." CR LF; an empty message ends at once.
            if (!peer.ReadUntil(".\r\n", data)) return;
            const auto endsLine = [](const std::string& d) {
                return d.size() >= 2 && d.compare(d.size() - 2, 2, "\r\n") == 0;
            };
            // A match not preceded by CR LF lies inside a line. For "a.\r\nb\r\n.\r\n", the first
            // read gives "a"; the next gives "b\r\n", and the join makes "a.\r\nb\r\n", which ends
            // the loop.
            while (!data.empty() && !endsLine(data)) {
                std::string more;
                if (!peer.ReadUntil(".\r\n", more)) return;
                data += ".\r\n" + more;
            }
            {
                std::lock_guard<std::mutex> guard(mutex_);
                messages_.push_back(data);
            }
            // The message is stored before the configured reply, so it is recorded even when that
            // reply closes or stalls.
            reply = config_.dataReply;
        } else if (verb == "QUIT") {
            reply = "221 2.0.0 Bye\r\n";
        } else if (verb == "RSET" || verb == "NOOP") {
            reply = "250 2.0.0 Ok\r\n";
        } else {
            // Any other verb, and AUTH without a mechanism, gets the 500 reply.
            reply = "500 5.5.2 Error: command not recognized\r\n";
        }
        if (!Answer(peer, verb, reply)) return;
    }
}

}  // namespace nota::test
