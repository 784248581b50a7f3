// SMTP client (RFC 5321) driven step by step by the mail component: sign on
// (connect, greeting, EHLO or HELO, optional STARTTLS, authentication),
// sender, recipients, data, sign off. No step raises: each returns one
// TSmtpResult that says how it ended. The last reply also stays readable
// (ResultCode, ResultString, FullResult).
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mail/transport/net_client.h"
#include "mail/transport/socket_errors.h"
#include "mail/transport/tcp_socket.h"

namespace nota {

// dsnSucecess keeps its published spelling: it is the name this set is
// known by outside the code, so it is not corrected here.
enum TDeliveryStatusNotificationEvents { dsnSucecess, dsnFailure, dsnDelay };
using TDeliveryStatusNotification = std::set<TDeliveryStatusNotificationEvents>;

// How a step ended.
enum class TSmtpOutcome {
    Done,     // the server answered as the step needs
    Refused,  // the server answered otherwise, or the step was refused before
              // anything went out (a line break in an address, STARTTLS asked
              // for and not offered)
    // The connection broke off, or can no longer be trusted to pair replies
    // with commands (a wait timed out, a reply broke a bound): it has been
    // closed, and only a new connection can carry on.
    LinkLost,
    // LinkLost after the end of the message data went out: the server may
    // have taken the message.
    DataOutcomeUnknown,
    // LinkLost waiting for the greeting on a connection without TLS: most
    // likely a port that expects TLS from the first byte. Trying again would
    // only wait as long again.
    GreetingTimedOut,
};

// The whole report of one step. Whoever runs a step must look at it: a
// result left unread is a failure nobody hears of.
struct [[nodiscard]] TSmtpResult {
    TSmtpOutcome Outcome = TSmtpOutcome::Done;
    int Code = 0;       // the reply's code; 0 without a reply
    std::string Reply;  // the reply's last line, or the client's own refusal
    // Why the step failed, when neither the reply nor the socket error says
    // it: "timed out waiting for the reply to DATA", "STARTTLS not offered
    // by the server", a reply too long to accept. Empty otherwise.
    std::string FailureText;
    // The socket error that broke the link off ("10061", "Connection
    // refused"); 0 and "" when the socket had none.
    int SocketError = 0;
    std::string SocketErrorText;
    // Sign-on only, after a login name or password was given: empty when
    // the login succeeded; "login refused: <reply>" when the server refused
    // every method tried; "login not offered by the server" when it offered
    // none. The sign-on itself does not fail on either.
    std::string LoginProblem;

    bool Ok() const { return Outcome == TSmtpOutcome::Done; }
    explicit operator bool() const { return Ok(); }
    bool LinkLost() const {
        return Outcome == TSmtpOutcome::LinkLost || Outcome == TSmtpOutcome::DataOutcomeUnknown ||
               Outcome == TSmtpOutcome::GreetingTimedOut;
    }
};

class TSmtpClient : public TNetClient {
public:
    TSmtpClient();
    ~TSmtpClient() override;
    TSmtpClient(const TSmtpClient&) = delete;
    TSmtpClient& operator=(const TSmtpClient&) = delete;

    // --- settings ---
    std::string SystemName;  // the name given in EHLO/HELO; the host name by default
    bool AutoTLS = false;    // STARTTLS when the server offers it
    bool FullSSL = false;    // TLS right after the TCP connection (implicit TLS)
    TDeliveryStatusNotification DeliveryStatusNotification;
    // Asked just before the line that ends the message data goes out;
    // false leaves the message unfinished and SendData is refused.
    std::function<bool()> BeforeMessageEnd;

    // --- the last reply and what sign-on learnt ---
    int ResultCode() const { return resultCode_; }
    const std::string& ResultString() const { return resultString_; }
    const std::vector<std::string>& FullResult() const { return fullResult_; }
    const std::vector<std::string>& ESMTPcap() const { return esmtpCap_; }
    bool ESMTP() const { return esmtp_; }
    bool AuthDone() const { return authDone_; }
    bool ESMTPSize() const { return esmtpSize_; }
    int MaxSize() const { return maxSize_; }
    int EnhCode1() const { return enhCode1_; }
    int EnhCode2() const { return enhCode2_; }
    int EnhCode3() const { return enhCode3_; }
    TTcpSocket& Sock() { return *sock_; }
    const TTcpSocket& Sock() const { return *sock_; }

    // The name EHLO and HELO give: SystemName when it is a valid domain
    // name, otherwise the address literal of our end of the connection
    // ("[192.0.2.10]"), which every server accepts.
    std::string HeloName() const;

    // A reply may have at most this many lines of at most MaxReplyLine
    // bytes; RFC 5321 asks for 512 octets a line, we accept far more.
    static constexpr int MaxReplyLines = 500;
    static constexpr int MaxReplyLine = 65536;

    // --- steps ---
    // Reads one reply; Done whatever its code, once it was read whole.
    TSmtpResult ReadReply();
    TSmtpResult Connect();
    TSmtpResult Ehlo();
    TSmtpResult Helo();
    TSmtpResult StartTls();
    TSmtpResult AuthenticatePlain();
    TSmtpResult AuthenticateLogin();
    TSmtpResult AuthenticateCramMd5();
    TSmtpResult AuthenticateXOAuth2();
    TSmtpResult SignOn();
    TSmtpResult SendMailFrom(const std::string& address, int size);
    TSmtpResult SendRcptTo(const std::string& address);
    TSmtpResult SendData(const std::vector<std::string>& lines);
    TSmtpResult SignOff();
    // The first capability that begins with `prefix` (case-insensitive), or "".
    std::string FindCapability(std::string_view prefix) const;

private:
    // Sends `command` + CR LF and reads the reply: Done once a reply was
    // read, whatever its code.
    TSmtpResult Command(const std::string& command);
    // The same, with the name the command goes by in messages (a
    // continuation line of a login is named after its AUTH command and
    // never shown).
    TSmtpResult Command(const std::string& command, const std::string& name);
    // Hands `data` to the socket; `what` names the sending in a failure.
    // No reply can follow what never left, so a failure empties the reply.
    TSmtpResult Send(std::string_view data, const std::string& what);
    // Reads one reply into the reply fields; `what` names the wait.
    TSmtpResult Receive(const std::string& what);
    // The step ends on socket error `code` (with its `text`) during
    // `what`: the connection is closed and the result says why.
    TSmtpResult Broken(const std::string& what, int code, const std::string& text);
    // Closes the connection and reports it lost, with `why` and the
    // socket's error.
    TSmtpResult Lose(std::string why, int socketError, std::string socketErrorText);
    // The last reply as a result that ended with `outcome`.
    TSmtpResult Replied(TSmtpOutcome outcome) const;
    // `result` as it stands, or Refused when its reply code lies outside
    // [low, high].
    static TSmtpResult Expect(TSmtpResult result, int low, int high);
    void ClearReply();
    void RefuseCommand(const std::string& why);
    void ParseEnhancedCode(const std::string& line);
    void FillCapabilities();

    std::unique_ptr<TTcpSocket> sock_;
    int resultCode_ = 0;
    std::string resultString_;
    std::vector<std::string> fullResult_;
    std::vector<std::string> esmtpCap_;
    bool esmtp_ = false;
    bool authDone_ = false;
    bool esmtpSize_ = false;
    int maxSize_ = 0;
    int enhCode1_ = 0;
    int enhCode2_ = 0;
    int enhCode3_ = 0;
};

}  // namespace nota
