// SMTP client (RFC 5321) driven step by step by the mail component: sign on
// (connect, greeting, EHLO or HELO, optional STARTTLS, authentication),
// sender, recipients, data, sign off. No step raises: each returns success
// and leaves the last reply (ResultCode, ResultString, FullResult) and the
// socket's last error (Sock().LastErrorCode()/LastErrorText()) behind.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mail/transport/net_client.h"
#include "mail/transport/tcp_socket.h"

namespace nota {

// dsnSucecess keeps its published spelling: it is the name this set is
// known by outside the code, so it is not corrected here.
enum TDeliveryStatusNotificationEvents { dsnSucecess, dsnFailure, dsnDelay };
using TDeliveryStatusNotification = std::set<TDeliveryStatusNotificationEvents>;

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
    // false leaves the message unfinished and SendData fails.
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

    // Why the last step (SignOn, SendMailFrom, SendRcptTo, SendData or
    // SignOff) failed, when neither the server's reply nor the socket's
    // error says it: "timed out waiting for the reply to DATA", "STARTTLS
    // not offered by the server", a reply too long to accept. Empty
    // otherwise.
    const std::string& FailureText() const { return failureText_; }
    // The connection can no longer be trusted to pair replies with commands
    // (a wait timed out, a reply broke a bound, the peer went away): it has
    // been closed, and only a new connection can carry on.
    bool ConnectionLost() const { return connectionLost_; }
    // The end of the message data went out but no reply to it came: the
    // server may have taken the message.
    bool DataOutcomeUnknown() const { return dataOutcomeUnknown_; }
    // The last sign-on waited in vain for the greeting on a connection
    // without TLS: most likely a port that expects TLS from the first byte.
    // Trying again would only wait as long again.
    bool GreetingTimedOut() const { return greetingTimedOut_; }
    // After a sign-on with a login name or password: empty when the login
    // succeeded; "login refused: <reply>" when the server refused every
    // method tried; "login not offered by the server" when it offered none.
    // SignOn itself does not fail on either.
    const std::string& LoginProblem() const { return loginProblem_; }
    // The name EHLO and HELO give: SystemName when it is a valid domain
    // name, otherwise the address literal of our end of the connection
    // ("[192.0.2.10]"), which every server accepts.
    std::string HeloName() const;

    // A reply may have at most this many lines of at most MaxReplyLine
    // bytes; RFC 5321 asks for 512 octets a line, we accept far more.
    static constexpr int MaxReplyLines = 500;
    static constexpr int MaxReplyLine = 65536;

    // --- steps ---
    int ReadReply();
    bool Connect();
    bool Ehlo();
    bool Helo();
    bool StartTls();
    bool AuthenticatePlain();
    bool AuthenticateLogin();
    bool AuthenticateCramMd5();
    bool AuthenticateXOAuth2();
    bool SignOn();
    bool SendMailFrom(const std::string& address, int size);
    bool SendRcptTo(const std::string& address);
    bool SendData(const std::vector<std::string>& lines);
    bool SignOff();
    // The first capability that begins with `prefix` (case-insensitive), or "".
    std::string FindCapability(std::string_view prefix) const;

private:
    // Sends `command` + CR LF and reads the reply. False (with the reply
    // fields emptied) when the command could not be sent.
    bool Command(const std::string& command);
    // The same, with the name the command goes by in messages (a
    // continuation line of a login is named after its AUTH command and
    // never shown).
    bool Command(const std::string& command, const std::string& name);
    // Records why the connection broke off during `what` and closes it.
    void LoseConnection(const std::string& what);
    // After a socket operation: false, with the connection lost, when it
    // left an error.
    bool SocketOk(const std::string& what);
    void StartStep();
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
    std::string failureText_;
    std::string replyError_;  // why the last ReadReply gave up, if it did
    bool connectionLost_ = false;
    bool dataOutcomeUnknown_ = false;
    bool greetingTimedOut_ = false;
    std::string loginProblem_;
};

}  // namespace nota
