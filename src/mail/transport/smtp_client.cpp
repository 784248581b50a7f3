#include "mail/transport/smtp_client.h"

#include <algorithm>

#include "core/clock.h"
#include "core/numfmt.h"
#include "core/text.h"
#include "mail/codecs/base64.h"
#include "mail/codecs/mail_address.h"
#include "mail/transport/md5.h"

namespace nota {
namespace {

constexpr const char* kCrLf = "\r\n";
// Sends are grouped into pieces of about this size while the data flows.
constexpr size_t kDataBatch = 1500;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit); }

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// RFC 3461 xtext, as ORCPT requires: "+", "=" and bytes outside 33..126
// become "+" and two upper-case hexadecimal digits. Ordinary addresses stay
// as they are.
std::string XText(std::string_view s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c < 33 || c > 126 || c == '+' || c == '=') {
            out += '+';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// One entry of the message may still hold line breaks; each line it holds is
// a line of the data, so dot-stuffing sees every line start and a bare CR or
// LF never reaches the server.
void SplitLines(std::string_view entry, std::vector<std::string_view>& out) {
    size_t start = 0;
    for (;;) {
        const size_t p = entry.find_first_of("\r\n", start);
        if (p == std::string_view::npos) {
            out.push_back(entry.substr(start));
            return;
        }
        out.push_back(entry.substr(start, p - start));
        start = p + 1;
        if (entry[p] == '\r' && start < entry.size() && entry[start] == '\n') ++start;
    }
}

// How a command is named in messages: its verb ("MAIL FROM", "AUTH
// PLAIN"), never its argument, which may be a credential.
std::string CommandName(const std::string& command) {
    if (command == ".") return "the end of the message data";
    for (const char* two : {"MAIL FROM", "RCPT TO"})
        if (command.rfind(two, 0) == 0) return two;
    size_t end = command.find(' ');
    if (command.rfind("AUTH ", 0) == 0) end = command.find(' ', 5);
    return command.substr(0, end);
}

// While it lives, a connect or handshake without a bound of its own is held
// to the reply time-out: a host that accepts and stays silent must not keep
// the handshake waiting for ever.
class HandshakeBound {
public:
    HandshakeBound(TTcpSocket& sock, int timeout) : sock_(sock), configured_(sock.ConnectionTimeout) {
        if (configured_ <= 0) sock_.ConnectionTimeout = timeout > 0 ? timeout : 60000;
    }
    ~HandshakeBound() { sock_.ConnectionTimeout = configured_; }
    HandshakeBound(const HandshakeBound&) = delete;
    HandshakeBound& operator=(const HandshakeBound&) = delete;

private:
    TTcpSocket& sock_;
    const int configured_;
};

}  // namespace

TSmtpClient::TSmtpClient() : sock_(std::make_unique<TTcpSocket>()) {
    TargetPort = "25";
    Timeout = 60000;
    sock_->ConvertLineEnd = true;
    // A reply is bounded in size and in time as a whole (ReadReply), so a
    // server can neither exhaust memory nor hold a step by trickling bytes.
    sock_->MaxLineLength = MaxReplyLine;
    sock_->InterPacketTimeout = false;
    sock_->Owner = this;
    SystemName = sock_->LocalHostName();
}

TSmtpClient::~TSmtpClient() = default;

void TSmtpClient::ClearReply() {
    resultCode_ = 0;
    resultString_.clear();
    fullResult_.clear();
    enhCode1_ = enhCode2_ = enhCode3_ = 0;
}

void TSmtpClient::RefuseCommand(const std::string& why) {
    ClearReply();
    resultString_ = why;
    fullResult_.push_back(why);
}

TSmtpResult TSmtpClient::Replied(TSmtpOutcome outcome) const {
    TSmtpResult result;
    result.Outcome = outcome;
    result.Code = resultCode_;
    result.Reply = resultString_;
    return result;
}

TSmtpResult TSmtpClient::Expect(TSmtpResult result, int low, int high) {
    if (result.Ok() && (result.Code < low || result.Code > high)) result.Outcome = TSmtpOutcome::Refused;
    return result;
}

TSmtpResult TSmtpClient::Lose(std::string why, int socketError, std::string socketErrorText) {
    TSmtpResult result;
    result.Outcome = TSmtpOutcome::LinkLost;
    result.Code = resultCode_;
    result.Reply = resultString_;
    result.FailureText = std::move(why);
    result.SocketError = socketError;
    result.SocketErrorText = std::move(socketErrorText);
    // Whatever the server says later belongs to a command we have given up
    // on; read on this connection it would pass for the answer to the next.
    sock_->Close();
    return result;
}

TSmtpResult TSmtpClient::Broken(const std::string& what, int code, const std::string& text) {
    // Refused, reset, closed: the socket's own error says it all.
    std::string why;
    if (code == WSAETIMEDOUT || (code == WSASYSNOTREADY && sock_->SSL().TimedOut()))
        why = "timed out " + what;
    else if (code == WSAENOBUFS)
        why = "a reply line longer than " + std::to_string(MaxReplyLine) + " bytes (" + what + ")";
    return Lose(std::move(why), code, text);
}

TSmtpResult TSmtpClient::Send(std::string_view data, const std::string& what) {
    try {
        sock_->SendText(data);
    } catch (const ESocketError& e) {
        // A stale reply must not pass for the answer to what never left.
        ClearReply();
        return Broken(what, e.ErrorCode, e.ErrorMessage);
    }
    return {};
}

TSmtpResult TSmtpClient::Command(const std::string& command) { return Command(command, CommandName(command)); }

TSmtpResult TSmtpClient::Command(const std::string& command, const std::string& name) {
    if (TSmtpResult sent = Send(command + kCrLf, "sending " + name); !sent) return sent;
    return Receive("waiting for the reply to " + name);
}

void TSmtpClient::ParseEnhancedCode(const std::string& line) {
    enhCode1_ = enhCode2_ = enhCode3_ = 0;
    if (line.size() < 5) return;
    const std::string s = line.substr(4);
    size_t dot = s.find('.');
    const std::string first = Trim(s.substr(0, dot));
    const std::string rest = dot == std::string::npos ? std::string() : Trim(s.substr(dot + 1));
    if (first.size() != 1 || !IsDigit(first[0]) || first[0] == '0') return;
    dot = rest.find('.');
    const std::string second = Trim(rest.substr(0, dot));
    const std::string tail = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
    if (second.size() > 3 || !AllDigits(second)) return;
    const std::string third = tail.substr(0, tail.find(' '));
    if (third.size() > 3 || !AllDigits(third)) return;
    enhCode1_ = first[0] - '0';
    enhCode2_ = std::stoi(second);
    enhCode3_ = std::stoi(third);
}

TSmtpResult TSmtpClient::Receive(const std::string& what) {
    fullResult_.clear();
    std::string tooLong;  // a reply of more lines than we accept
    int socketError = 0;
    std::string socketErrorText;
    const uint32_t start = GetTickCount();
    try {
        std::string line;
        do {
            if (fullResult_.size() >= static_cast<size_t>(MaxReplyLines)) {
                tooLong = "a reply of more than " + std::to_string(MaxReplyLines) + " lines";
                break;
            }
            // The time-out bounds the whole reply, not each line of it.
            const int left = Timeout - static_cast<int>(TicksSince(start));
            line = sock_->ReceiveLine(std::max(left, 1));
            resultString_ = line;
            fullResult_.push_back(line);
            // A continuation line is code, "-", text: its first "-" is the
            // fourth character. A hyphen further on (in a host name) is text.
        } while (line.find('-') == 3);
    } catch (const ESocketError& e) {
        // The line that never came counts as an empty one.
        resultString_.clear();
        fullResult_.emplace_back();
        socketError = e.ErrorCode;
        socketErrorText = e.ErrorMessage;
    }
    const std::string& first = fullResult_.front();
    resultCode_ =
        first.size() >= 3 && AllDigits(std::string_view(first).substr(0, 3)) ? std::stoi(first.substr(0, 3)) : 0;
    ParseEnhancedCode(first);
    if (!tooLong.empty()) return Lose(tooLong + " (" + what + ")", 0, "");
    if (socketError != 0) return Broken(what, socketError, socketErrorText);
    return Replied(TSmtpOutcome::Done);
}

TSmtpResult TSmtpClient::ReadReply() { return Receive("waiting for a reply"); }

TSmtpResult TSmtpClient::Connect() {
    sock_->Close();
    const HandshakeBound bound(*sock_, Timeout);
    const std::string where = TargetHost + ":" + TargetPort;
    std::string what = "binding to " + IPInterface;
    try {
        sock_->Bind(IPInterface, "0");
        what = "connecting to " + where;
        sock_->Connect(TargetHost, TargetPort);
        if (FullSSL) {
            what = "in the TLS handshake with " + where;
            sock_->StartClientTls();
        }
    } catch (const ESocketError& e) {
        return Broken(what, e.ErrorCode, e.ErrorMessage);
    }
    return {};
}

std::string TSmtpClient::HeloName() const {
    if (IsDomainName(SystemName)) return SystemName;
    // A machine called "CAIXA_01" has no name a server may accept (RFC 5321
    // 4.1.4); the address we speak from always is one.
    const std::string ip = sock_->GetLocalSinIP();
    if (ip.find(':') != std::string::npos) return "[IPv6:" + ip + "]";
    return "[" + (ip.empty() ? std::string("127.0.0.1") : ip) + "]";
}

TSmtpResult TSmtpClient::Ehlo() { return Expect(Command("EHLO " + HeloName()), 250, 259); }

TSmtpResult TSmtpClient::Helo() { return Expect(Command("HELO " + HeloName()), 250, 259); }

TSmtpResult TSmtpClient::StartTls() {
    if (FindCapability("STARTTLS").empty()) {
        TSmtpResult refused = Replied(TSmtpOutcome::Refused);
        refused.FailureText = "STARTTLS not offered by the server";
        return refused;
    }
    TSmtpResult ready = Expect(Command("STARTTLS"), 220, 220);
    if (!ready) return ready;
    const HandshakeBound bound(*sock_, Timeout);
    try {
        sock_->StartClientTls();
    } catch (const ESocketError& e) {
        return Broken("in the TLS handshake after STARTTLS", e.ErrorCode, e.ErrorMessage);
    }
    return ready;
}

TSmtpResult TSmtpClient::AuthenticatePlain() {
    const std::string token = std::string(1, '\0') + UserName + std::string(1, '\0') + Password;
    return Expect(Command("AUTH PLAIN " + Base64Encode(token)), 235, 235);
}

TSmtpResult TSmtpClient::AuthenticateLogin() {
    if (TSmtpResult r = Expect(Command("AUTH LOGIN"), 334, 334); !r) return r;
    if (TSmtpResult r = Expect(Command(Base64Encode(UserName), "AUTH LOGIN"), 334, 334); !r) return r;
    return Expect(Command(Base64Encode(Password), "AUTH LOGIN"), 235, 235);
}

TSmtpResult TSmtpClient::AuthenticateCramMd5() {
    if (TSmtpResult r = Expect(Command("AUTH CRAM-MD5"), 334, 334); !r) return r;
    std::string challenge;
    if (!Base64Decode(resultString_.size() > 4 ? resultString_.substr(4) : std::string(), challenge)) {
        // A challenge we cannot read: cancel the exchange (RFC 4954) so the
        // server is not left waiting for a response. No login either way.
        TSmtpResult cancelled = Command("*", "AUTH CRAM-MD5");
        if (cancelled) cancelled.Outcome = TSmtpOutcome::Refused;
        return cancelled;
    }
    const std::string digest = HexLower(HmacMd5(Password, challenge));
    return Expect(Command(Base64Encode(UserName + " " + digest), "AUTH CRAM-MD5"), 235, 235);
}

TSmtpResult TSmtpClient::AuthenticateXOAuth2() {
    const std::string token = "user=" + UserName + "\x01" + "auth=Bearer " + Password + "\x01\x01";
    TSmtpResult reply = Command("AUTH XOAUTH2 " + Base64Encode(token));
    if (reply && reply.Code == 334) {
        // A refused token comes as a 334 carrying the error; the exchange
        // ends when we answer with an empty line, and the server then sends
        // its final reply. Without it the next command would be taken as
        // that answer.
        reply = Command("", "AUTH XOAUTH2");
    }
    return Expect(std::move(reply), 235, 235);
}

void TSmtpClient::FillCapabilities() {
    esmtpCap_.clear();
    for (size_t i = 1; i < fullResult_.size(); ++i)
        esmtpCap_.push_back(fullResult_[i].size() > 4 ? fullResult_[i].substr(4) : std::string());
}

std::string TSmtpClient::FindCapability(std::string_view prefix) const {
    for (const std::string& cap : esmtpCap_) {
        if (cap.size() >= prefix.size() && SameText(std::string_view(cap).substr(0, prefix.size()), prefix)) return cap;
    }
    return "";
}

TSmtpResult TSmtpClient::SignOn() {
    esmtp_ = true;
    authDone_ = false;
    esmtpCap_.clear();
    esmtpSize_ = false;
    maxSize_ = 0;
    if (TSmtpResult connected = Connect(); !connected) return connected;
    TSmtpResult greeting = Receive("waiting for the greeting");
    if (!greeting) {
        if (!FullSSL && greeting.SocketError == WSAETIMEDOUT) {
            // A server on an implicit-TLS port waits for our handshake while
            // we wait for its greeting.
            greeting.Outcome = TSmtpOutcome::GreetingTimedOut;
            greeting.FailureText =
                "timed out waiting for the greeting; the port may expect TLS from the first byte (SSL=1)";
        }
        return greeting;
    }
    if (TSmtpResult r = Expect(std::move(greeting), 220, 220); !r) return r;
    if (TSmtpResult ehlo = Ehlo(); !ehlo) {
        if (ehlo.LinkLost()) return ehlo;
        esmtp_ = false;
        if (TSmtpResult helo = Helo(); !helo) return helo;
    }
    // STARTTLS asked for on a connection still in clear text: without the
    // upgrade the login and the message would travel readable by anyone on
    // the way, and whoever is on the way can strip the offer. Stop before a
    // single credential or message byte goes out.
    const bool mustUpgrade = !FullSSL && AutoTLS;
    if (esmtp_) FillCapabilities();
    if (mustUpgrade && (!esmtp_ || FindCapability("STARTTLS").empty())) {
        const std::string why = "STARTTLS not offered by the server";
        RefuseCommand(why);
        sock_->Close();
        TSmtpResult refused = Replied(TSmtpOutcome::Refused);
        refused.FailureText = why;
        return refused;
    }
    const bool login = !UserName.empty() || !Password.empty();
    if (!esmtp_) {
        // HELO: no capabilities, no STARTTLS, no login.
        TSmtpResult done = Replied(TSmtpOutcome::Done);
        if (login) done.LoginProblem = "login not offered by the server";
        return done;
    }

    if (mustUpgrade) {
        if (TSmtpResult upgraded = StartTls(); !upgraded) return upgraded;
        // What the server offers over TLS replaces what it offered before.
        if (TSmtpResult ehlo = Ehlo(); ehlo.LinkLost()) return ehlo;
        FillCapabilities();
    }
    std::string loginProblem;
    if (login) {
        std::string auth = FindCapability("AUTH ");
        if (auth.empty()) auth = FindCapability("AUTH=");
        auth = UpperCase(auth);
        std::string refusal;
        bool tried = false;
        TSmtpResult lost;
        const auto attempt = [&](const char* word, TSmtpResult (TSmtpClient::*method)()) {
            if (authDone_ || lost.LinkLost() || auth.find(word) == std::string::npos) return;
            tried = true;
            TSmtpResult result = (this->*method)();
            authDone_ = result.Ok();
            if (result.LinkLost())
                lost = std::move(result);
            else if (!authDone_)
                refusal = result.Reply;
        };
        // A fixed order, whatever order the server lists them in.
        attempt("PLAIN", &TSmtpClient::AuthenticatePlain);
        attempt("LOGIN", &TSmtpClient::AuthenticateLogin);
        attempt("CRAM-MD5", &TSmtpClient::AuthenticateCramMd5);
        attempt("XOAUTH2", &TSmtpClient::AuthenticateXOAuth2);
        if (lost.LinkLost()) return lost;
        // Sign-on goes on without the login; but the refusal is
        // kept, so a wrong password is named instead of surfacing later as
        // a refused sender or, worse, as a message sent without a login.
        if (!authDone_)
            loginProblem = tried ? "login refused: " + refusal : std::string("login not offered by the server");
    }
    const std::string size = FindCapability("SIZE");
    if (!size.empty()) {
        esmtpSize_ = true;
        maxSize_ = StrToIntDef(size.size() > 5 ? size.substr(5) : std::string(), 0);
    }
    TSmtpResult done = Replied(TSmtpOutcome::Done);
    done.LoginProblem = std::move(loginProblem);
    return done;
}

TSmtpResult TSmtpClient::SendMailFrom(const std::string& address, int size) {
    if (HasLineBreak(address)) {
        RefuseCommand("Line break in the sender address");
        return Replied(TSmtpOutcome::Refused);
    }
    std::string command = "MAIL FROM:<" + address + ">";
    if (esmtpSize_ && size > 0) command += " SIZE=" + std::to_string(size);
    if (!DeliveryStatusNotification.empty()) command += " RET=FULL";
    return Expect(Command(command), 200, 299);
}

TSmtpResult TSmtpClient::SendRcptTo(const std::string& address) {
    if (HasLineBreak(address)) {
        RefuseCommand("Line break in the recipient address");
        return Replied(TSmtpOutcome::Refused);
    }
    std::string command = "RCPT TO:<" + address + ">";
    if (!DeliveryStatusNotification.empty()) {
        std::string words;
        const auto add = [&](TDeliveryStatusNotificationEvents e, const char* word) {
            if (DeliveryStatusNotification.count(e) == 0) return;
            if (!words.empty()) words += ",";
            words += word;
        };
        add(dsnSucecess, "SUCCESS");
        add(dsnFailure, "FAILURE");
        add(dsnDelay, "DELAY");
        command += " NOTIFY=" + words + " ORCPT=rfc822;" + XText(address);
    }
    return Expect(Command(command), 200, 299);
}

TSmtpResult TSmtpClient::SendData(const std::vector<std::string>& lines) {
    if (TSmtpResult r = Expect(Command("DATA"), 354, 354); !r) return r;
    const std::string sending = "sending the message data";
    std::string buffer;
    std::vector<std::string_view> pieces;
    for (const std::string& entry : lines) {
        pieces.clear();
        SplitLines(entry, pieces);
        for (std::string_view piece : pieces) {
            // Transparency (RFC 5321 4.5.2): a line that starts with "."
            // gets another, so no line of the message can end the data.
            const size_t length = piece.size() + (!piece.empty() && piece[0] == '.' ? 1 : 0);
            if (buffer.size() + length >= kDataBatch) {
                if (TSmtpResult sent = Send(buffer, sending); !sent) return sent;
                buffer.clear();
            }
            if (!piece.empty() && piece[0] == '.') buffer += '.';
            buffer += piece;
            buffer += kCrLf;
        }
    }
    if (TSmtpResult sent = Send(buffer, sending); !sent) return sent;
    if (BeforeMessageEnd && !BeforeMessageEnd()) {
        ClearReply();
        return Replied(TSmtpOutcome::Refused);
    }
    if (TSmtpResult sent = Send(std::string(".") + kCrLf, "sending the end of the message data"); !sent) return sent;
    TSmtpResult reply = Receive("waiting for the reply to the end of the message data");
    // The whole message is with the server; only its answer is missing. It
    // may well have taken the message.
    if (reply.LinkLost()) reply.Outcome = TSmtpOutcome::DataOutcomeUnknown;
    return Expect(std::move(reply), 200, 299);
}

TSmtpResult TSmtpClient::SignOff() {
    TSmtpResult quit = Expect(Command("QUIT"), 221, 221);
    sock_->Close();
    return quit;
}

}  // namespace nota
