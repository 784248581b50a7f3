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

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit);
}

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

void TSmtpClient::StartStep() {
    failureText_.clear();
    replyError_.clear();
    connectionLost_ = false;
    dataOutcomeUnknown_ = false;
    greetingTimedOut_ = false;
}

void TSmtpClient::LoseConnection(const std::string& what) {
    // The first break is the one worth telling; what follows on a closed
    // connection only echoes it.
    if (failureText_.empty()) failureText_ = what;
    connectionLost_ = true;
    // Whatever the server says later belongs to a command we have given up
    // on; read on this connection it would pass for the answer to the next.
    sock_->Close();
}

bool TSmtpClient::SocketOk(const std::string& what) {
    const int code = sock_->LastErrorCode();
    if (code == 0 && replyError_.empty()) return true;
    if (!replyError_.empty()) {
        LoseConnection(replyError_ + " (" + what + ")");
    } else if (code == WSAETIMEDOUT || (code == WSASYSNOTREADY && sock_->SSL().TimedOut())) {
        LoseConnection("timed out " + what);
    } else if (code == WSAENOBUFS) {
        LoseConnection("a reply line longer than " + std::to_string(MaxReplyLine) + " bytes (" + what + ")");
    } else {
        // Refused, reset, closed: the socket's own error says it all.
        LoseConnection("");
    }
    return false;
}

bool TSmtpClient::Command(const std::string& command) { return Command(command, CommandName(command)); }

bool TSmtpClient::Command(const std::string& command, const std::string& name) {
    sock_->SendText(command + kCrLf);
    if (!SocketOk("sending " + name)) {
        // No reply can follow a command that never left; the socket error
        // says why, and a stale reply must not pass for this one's.
        ClearReply();
        return false;
    }
    ReadReply();
    return SocketOk("waiting for the reply to " + name);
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

int TSmtpClient::ReadReply() {
    fullResult_.clear();
    replyError_.clear();
    std::string line;
    const uint32_t start = GetTickCount();
    do {
        if (fullResult_.size() >= static_cast<size_t>(MaxReplyLines)) {
            replyError_ = "a reply of more than " + std::to_string(MaxReplyLines) + " lines";
            break;
        }
        // The time-out bounds the whole reply, not each line of it.
        const int left = Timeout - static_cast<int>(TicksSince(start));
        line = sock_->ReceiveLine(std::max(left, 1));
        resultString_ = line;
        fullResult_.push_back(line);
        // A continuation line is code, "-", text: its first "-" is the
        // fourth character. A hyphen further on (in a host name) is text.
    } while (sock_->LastErrorCode() == 0 && line.find('-') == 3);
    const std::string& first = fullResult_.front();
    resultCode_ = first.size() >= 3 && AllDigits(std::string_view(first).substr(0, 3))
                      ? std::stoi(first.substr(0, 3))
                      : 0;
    ParseEnhancedCode(first);
    return resultCode_;
}

bool TSmtpClient::Connect() {
    sock_->Close();
    // A connect or handshake without a bound of its own is held to the
    // reply time-out: a host that accepts and stays silent must not keep
    // the handshake waiting for ever.
    const int configured = sock_->ConnectionTimeout;
    if (configured <= 0) sock_->ConnectionTimeout = Timeout > 0 ? Timeout : 60000;
    const std::string where = TargetHost + ":" + TargetPort;
    sock_->Bind(IPInterface, "0");
    bool ok = SocketOk("binding to " + IPInterface);
    if (ok) {
        sock_->Connect(TargetHost, TargetPort);
        ok = SocketOk("connecting to " + where);
    }
    if (ok && FullSSL) {
        sock_->StartClientTls();
        ok = SocketOk("in the TLS handshake with " + where);
    }
    sock_->ConnectionTimeout = configured;
    return ok;
}

std::string TSmtpClient::HeloName() const {
    if (IsDomainName(SystemName)) return SystemName;
    // A machine called "CAIXA_01" has no name a server may accept (RFC 5321
    // 4.1.4); the address we speak from always is one.
    const std::string ip = sock_->GetLocalSinIP();
    if (ip.find(':') != std::string::npos) return "[IPv6:" + ip + "]";
    return "[" + (ip.empty() ? std::string("127.0.0.1") : ip) + "]";
}

bool TSmtpClient::Ehlo() {
    return Command("EHLO " + HeloName()) && resultCode_ >= 250 && resultCode_ <= 259;
}

bool TSmtpClient::Helo() {
    return Command("HELO " + HeloName()) && resultCode_ >= 250 && resultCode_ <= 259;
}

bool TSmtpClient::StartTls() {
    if (FindCapability("STARTTLS").empty()) return false;
    if (!Command("STARTTLS") || resultCode_ != 220) return false;
    const int configured = sock_->ConnectionTimeout;
    if (configured <= 0) sock_->ConnectionTimeout = Timeout > 0 ? Timeout : 60000;
    sock_->StartClientTls();
    sock_->ConnectionTimeout = configured;
    return SocketOk("in the TLS handshake after STARTTLS");
}

bool TSmtpClient::AuthenticatePlain() {
    const std::string token = std::string(1, '\0') + UserName + std::string(1, '\0') + Password;
    return Command("AUTH PLAIN " + Base64Encode(token)) && resultCode_ == 235;
}

bool TSmtpClient::AuthenticateLogin() {
    if (!Command("AUTH LOGIN") || resultCode_ != 334) return false;
    if (!Command(Base64Encode(UserName), "AUTH LOGIN") || resultCode_ != 334) return false;
    return Command(Base64Encode(Password), "AUTH LOGIN") && resultCode_ == 235;
}

bool TSmtpClient::AuthenticateCramMd5() {
    if (!Command("AUTH CRAM-MD5") || resultCode_ != 334) return false;
    std::string challenge;
    if (!Base64Decode(resultString_.size() > 4 ? resultString_.substr(4) : std::string(), challenge)) {
        // A challenge we cannot read: cancel the exchange (RFC 4954) so the
        // server is not left waiting for a response.
        Command("*", "AUTH CRAM-MD5");
        return false;
    }
    const std::string digest = HexLower(HmacMd5(Password, challenge));
    return Command(Base64Encode(UserName + " " + digest), "AUTH CRAM-MD5") && resultCode_ == 235;
}

bool TSmtpClient::AuthenticateXOAuth2() {
    const std::string token = "user=" + UserName + "\x01" + "auth=Bearer " + Password + "\x01\x01";
    if (!Command("AUTH XOAUTH2 " + Base64Encode(token))) return false;
    if (resultCode_ == 334) {
        // A refused token comes as a 334 carrying the error; the exchange
        // ends when we answer with an empty line, and the server then sends
        // its final reply. Without it the next command would be taken as
        // that answer.
        Command("", "AUTH XOAUTH2");
    }
    return resultCode_ == 235;
}

void TSmtpClient::FillCapabilities() {
    esmtpCap_.clear();
    for (size_t i = 1; i < fullResult_.size(); ++i)
        esmtpCap_.push_back(fullResult_[i].size() > 4 ? fullResult_[i].substr(4) : std::string());
}

std::string TSmtpClient::FindCapability(std::string_view prefix) const {
    for (const std::string& cap : esmtpCap_) {
        if (cap.size() >= prefix.size() && SameText(std::string_view(cap).substr(0, prefix.size()), prefix))
            return cap;
    }
    return "";
}

bool TSmtpClient::SignOn() {
    StartStep();
    esmtp_ = true;
    authDone_ = false;
    esmtpCap_.clear();
    esmtpSize_ = false;
    maxSize_ = 0;
    loginProblem_.clear();
    if (!Connect()) return false;
    ReadReply();
    if (!FullSSL && sock_->LastErrorCode() == WSAETIMEDOUT) {
        // A server on an implicit-TLS port waits for our handshake while we
        // wait for its greeting.
        greetingTimedOut_ = true;
        SocketOk("waiting for the greeting; the port may expect TLS from the first byte (SSL=1)");
        return false;
    }
    if (!SocketOk("waiting for the greeting")) return false;
    if (resultCode_ != 220) return false;
    if (!Ehlo()) {
        if (connectionLost_) return false;
        esmtp_ = false;
        if (!Helo()) return false;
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
        failureText_ = why;
        sock_->Close();
        return false;
    }
    if (!esmtp_) {
        // HELO: no capabilities, no STARTTLS, no login.
        if (!UserName.empty() || !Password.empty()) loginProblem_ = "login not offered by the server";
        return true;
    }

    if (mustUpgrade) {
        if (!StartTls()) return false;
        // What the server offers over TLS replaces what it offered before.
        if (!Ehlo() && connectionLost_) return false;
        FillCapabilities();
    }
    if (!UserName.empty() || !Password.empty()) {
        std::string auth = FindCapability("AUTH ");
        if (auth.empty()) auth = FindCapability("AUTH=");
        auth = UpperCase(auth);
        std::string refusal;
        bool tried = false;
        const auto attempt = [&](const char* word, bool (TSmtpClient::*method)()) {
            if (authDone_ || auth.find(word) == std::string::npos) return;
            tried = true;
            authDone_ = (this->*method)();
            if (!authDone_) refusal = resultString_;
        };
        // A fixed order, whatever order the server lists them in.
        attempt("PLAIN", &TSmtpClient::AuthenticatePlain);
        attempt("LOGIN", &TSmtpClient::AuthenticateLogin);
        attempt("CRAM-MD5", &TSmtpClient::AuthenticateCramMd5);
        attempt("XOAUTH2", &TSmtpClient::AuthenticateXOAuth2);
        if (connectionLost_) return false;
        // Sign-on goes on without the login; but the refusal is
        // kept, so a wrong password is named instead of surfacing later as
        // a refused sender or, worse, as a message sent without a login.
        if (!authDone_)
            loginProblem_ = tried ? "login refused: " + refusal : std::string("login not offered by the server");
    }
    const std::string size = FindCapability("SIZE");
    if (!size.empty()) {
        esmtpSize_ = true;
        maxSize_ = StrToIntDef(size.size() > 5 ? size.substr(5) : std::string(), 0);
    }
    return true;
}

bool TSmtpClient::SendMailFrom(const std::string& address, int size) {
    StartStep();
    if (HasLineBreak(address)) {
        RefuseCommand("Line break in the sender address");
        return false;
    }
    std::string command = "MAIL FROM:<" + address + ">";
    if (esmtpSize_ && size > 0) command += " SIZE=" + std::to_string(size);
    if (!DeliveryStatusNotification.empty()) command += " RET=FULL";
    return Command(command) && resultCode_ / 100 == 2;
}

bool TSmtpClient::SendRcptTo(const std::string& address) {
    StartStep();
    if (HasLineBreak(address)) {
        RefuseCommand("Line break in the recipient address");
        return false;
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
    return Command(command) && resultCode_ / 100 == 2;
}

bool TSmtpClient::SendData(const std::vector<std::string>& lines) {
    StartStep();
    if (!Command("DATA") || resultCode_ != 354) return false;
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
                sock_->SendText(buffer);
                buffer.clear();
                if (!SocketOk("sending the message data")) {
                    ClearReply();
                    return false;
                }
            }
            if (!piece.empty() && piece[0] == '.') buffer += '.';
            buffer += piece;
            buffer += kCrLf;
        }
    }
    sock_->SendText(buffer);
    if (!SocketOk("sending the message data")) {
        ClearReply();
        return false;
    }
    if (BeforeMessageEnd && !BeforeMessageEnd()) {
        ClearReply();
        return false;
    }
    sock_->SendText(std::string(".") + kCrLf);
    if (!SocketOk("sending the end of the message data")) {
        ClearReply();
        return false;
    }
    ReadReply();
    if (!SocketOk("waiting for the reply to the end of the message data")) {
        // The whole message is with the server; only its answer is
        // missing. It may well have taken the message.
        dataOutcomeUnknown_ = true;
        return false;
    }
    return resultCode_ / 100 == 2;
}

bool TSmtpClient::SignOff() {
    StartStep();
    const bool sent = Command("QUIT");
    sock_->Close();
    return sent && resultCode_ == 221;
}

}  // namespace nota
