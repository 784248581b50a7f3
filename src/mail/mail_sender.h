// TMailSender: the one object through which the program sends e-mail. It
// holds the server settings, sender, recipients, subject, an HTML and a
// plain-text body and attachments; it builds the MIME message and delivers
// it over SMTP, either in the calling thread or on a worker of its own
// (SendMail(true)), reporting every stage through OnMailProcess.
//
// Texts are held in IDECharset (Windows-1252 in this program) and sent in
// DefaultCharset. The SMTP settings (Host, Port, Username, Password, SetSSL,
// SetTLS) live in the SMTP client and Priority in the message header; the
// component has no copy of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/exceptions.h"
#include "core/text.h"
#include "mail/mail_attachment.h"
#include "mail/mime/charset.h"
#include "mail/mime/mime_header.h"

namespace nota {

class TMimeMessage;
class TMimePart;
class TSmtpClient;
struct TSmtpResult;

// The stage a send has reached. The numbers are stored and logged; keep them.
enum TMailStatus : uint8_t {
    pmsStartProcess = 0,
    pmsConfigHeaders = 1,
    pmsAddingMimeParts = 2,
    pmsLoginSMTP = 3,
    pmsStartSends = 4,
    pmsSendTo = 5,
    pmsSendCC = 6,       // only when the copy list has entries
    pmsSendBCC = 7,      // only when the blind-copy list has entries
    pmsSendReplyTo = 8,  // never reported
    pmsSendData = 9,
    pmsLogoutSMTP = 10,
    pmsDone = 11,
    pmsError = 12,
};

// "pmsDone" and so on; "" for a value outside the list.
const char* MailStatusName(TMailStatus status);

class TMailSender;

using TOnMailProcess = std::function<void(TMailSender& AMail, TMailStatus aStatus)>;
// ThrowIt arrives True; a handler that sets it to False turns the failure
// into a silent abort (EAbort).
using TOnMailException = std::function<void(TMailSender& AMail, const Exception& E, bool& ThrowIt)>;

class TMailSender : public TComponentBase {
public:
    explicit TMailSender(TComponentBase* owner = nullptr);
    ~TMailSender() override;

    // --- settings kept by the SMTP client ---
    const AnsiString& Host() const;
    void SetHost(const AnsiString& value);
    const AnsiString& Port() const;
    void SetPort(const AnsiString& value);
    const AnsiString& Username() const;
    void SetUsername(const AnsiString& value);
    const AnsiString& Password() const;
    void SetPassword(const AnsiString& value);
    // Implicit TLS: the handshake right after the TCP connection. The
    // property is published as SetSSL, getter included; code of ours reads
    // it as UsesImplicitTls().
    bool UsesImplicitTls() const;
    bool SetSSL() const { return UsesImplicitTls(); }
    void SetSSL(bool value);
    // STARTTLS, required: a server that does not offer it is refused before
    // any credential or message byte goes out. Ignored when SetSSL is on.
    // Published as SetTLS; read as RequiresStartTls().
    bool RequiresStartTls() const;
    bool SetTLS() const { return RequiresStartTls(); }
    void SetTLS(bool value);
    // Check the server's certificate against the system's trust store (and
    // CAFile) and its name against SNIHost, or else Host. Off by default.
    bool VerifyCert() const;
    void SetVerifyCert(bool value);
    // An extra trust anchor (PEM), for a relay with a private authority.
    const std::string& CAFile() const;
    void SetCAFile(const std::string& value);
    // The server name sent in the handshake, and checked when verifying.
    // Empty: Host, when it is a name.
    const std::string& SNIHost() const;
    void SetSNIHost(const std::string& value);
    // "sha256:<hex>": the relay's certificate must have this fingerprint
    // (checked whether or not VerifyCert is on).
    const std::string& CertificatePin() const;
    void SetCertificatePin(const std::string& value);

    // --- kept by the message header; ClearMessage resets it to MP_unknown ---
    TMessPriority Priority() const;
    void SetPriority(TMessPriority value);

    // How often each SMTP step is tried; never below 1.
    uint8_t Attempts() const { return attempts_; }
    void SetAttempts(uint8_t value);

    // --- settings of the component itself ---
    bool ReadingConfirmation = false;
    bool DeliveryConfirmation = false;
    bool IsHTML = false;
    bool UseThread = false;  // what SendMail() without argument does
    // ms; > 0 replaces the reply, connection, handshake and send time-outs.
    // At 0 every wait is still bounded, by the SMTP client's 60 s.
    int TimeOut = 0;
    // Texts are in IDECharset: CP1252 bytes (AnsiString) in this program.
    AnsiString From;  // bare address
    AnsiString FromName;
    AnsiString Subject;
    TMimeChar DefaultCharset = TMimeChar::UTF_8;  // the set subject and bodies are sent in
    TMimeChar IDECharset = TMimeChar::CP1252;     // the set the program's texts are held in

    // Called in the sending thread about every WaitingEvery ms while a send
    // waits on the server (connecting, the TLS handshake, a reply, a send
    // the server does not take in): a window that sends in its own thread
    // keeps answering through it, and may ask for Stop from it.
    std::function<void()> OnWaiting;
    int WaitingEvery = 100;

    TNotifyEvent OnBeforeMailProcess;
    TOnMailProcess OnMailProcess;
    TNotifyEvent OnAfterMailProcess;
    TOnMailException OnMailException;

    // --- the message; the caller fills these directly ---
    std::vector<AnsiString> HtmlBody;  // one entry per line; an entry may hold CR LF
    std::vector<AnsiString> TextBody;
    std::vector<std::string> BccList;
    std::vector<std::string> ReplyToList;
    TMailAttachments Attachments;
    TMessageHeader& Header();  // ToList and CCList live here
    const TMessageHeader& Header() const;

    // --- for inspection ---
    TSmtpClient& Smtp() { return *smtp_; }
    TMimeMessage& MimeMessage() { return *message_; }
    // The last built message: its lines, each followed by CR LF. Made on
    // first request, so a send does not hold the message twice.
    const std::string& EncodedMessage() const;
    // Its size in octets, without making it.
    size_t EncodedSize() const { return encodedSize_; }
    // The message of the last failure.
    const std::string& LastError() const { return lastError_; }
    // The Message-ID of the last built message, without angle brackets.
    const std::string& MessageID() const { return messageId_; }

    // What the last send learnt about its link, from the sign-on on:
    // "login refused: <reply>" (or "login not offered by the server") when
    // a login was asked for and not done, else empty. The send goes on
    // without it, as servers that take mail anyway expect; a later failure's
    // message carries this text.
    const std::string& LoginProblem() const { return loginProblem_; }
    // The login went to the server over a link without TLS.
    bool LoginWithoutTls() const { return loginWithoutTls_; }
    // TLS carried the message, but nothing checked whose certificate it was
    // (neither VerifyCert nor CertificatePin).
    bool CertificateUnchecked() const { return certificateUnchecked_; }
    // "sha256:<hex>" of the relay's certificate in the last handshake.
    const std::string& CertificateFingerprint() const { return certificateFingerprint_; }

    // Adds "To" recipients: one entry per address in `email`, which may
    // hold several separated by ";", "," or "|", each bare or as
    // "Name <address>". `name` goes with the first address; the others keep
    // their own. Names and addresses stay apart: a name is quoted and
    // escaped, so nothing in it can become an address. A text that is not
    // an address is kept as typed and refused, by name, before a send
    // connects.
    void AddRecipient(const std::string& email, const std::string& name = "");

    // inBackground false: SendBlocking. True: a copy of this component is
    // sent by a worker thread and the call returns at once; this component
    // is left as it is.
    void SendMail(bool inBackground);
    void SendMail() { SendMail(UseThread); }

    // Asks the send under way to stop: it ends at once, as a failure that
    // is not tried again, with the connection closed and the message
    // unfinished (a server discards a message whose end never came).
    // Honoured until the end of the message data has gone out; from then
    // on the server holds the whole message and may deliver it, so this
    // returns false and the send goes on. From any thread, or OnWaiting.
    bool Stop();
    // The last send ended because Stop was asked.
    bool Stopped() const { return stopped_; }

    // Builds and sends in the calling thread. Returns when the server has
    // accepted the message and the dialogue is closed; a failure reports
    // pmsError and leaves by an exception (see OnMailException). Either
    // way the message is cleared afterwards.
    void SendBlocking();

    // Fills the header and the MIME tree from the settings and bodies and
    // encodes them into EncodedMessage.
    void BuildMessage();

    // Empties attachments, header (priority becomes MP_unknown), MIME tree,
    // ReplyToList, BccList, Subject and both bodies. Server settings,
    // sender, flags and character sets stay.
    void ClearMessage();

    // Copies another TMailSender: settings, handlers, tag, bodies, lists,
    // attachments and the header fields a message is built from. Raises
    // "Source must be TMailSender" for anything else.
    void Assign(const TComponentBase* source);

private:
    void Report(TMailStatus status);
    // Runs `step` up to Attempts times, collecting the failures' texts;
    // after the last failed try fails with `failure` and what was collected.
    // `id` names the step across reconnections, so its tries add up. A
    // step whose connection broke off is not repeated on that connection:
    // its LinkLost result comes back, and the send starts again from a new
    // one. Otherwise the result is the step's success.
    enum class StepKind { Login, Transaction, Data, Logout };
    [[nodiscard]] TSmtpResult RunStep(int id, const std::function<TSmtpResult()>& step, const char* failure,
                                      StepKind kind = StepKind::Transaction);
    // Sign-on, sender, recipients and data over one connection; LinkLost
    // when it broke off and the send must start again from a new one.
    [[nodiscard]] TSmtpResult RunTransaction();
    void CollectError(const std::string& text);
    [[nodiscard]] bool StopAsked();
    // Stores the message, reports pmsError and raises it (see OnMailException).
    [[noreturn]] void Fail(const std::string& message);
    [[nodiscard]] TSmtpResult SendToList(int firstId, const std::vector<std::string>& list, const char* failure);
    // Fails, naming it, on the first sender or recipient that is not an
    // address, and when there is no recipient at all.
    void CheckAddresses();
    // After a failure: QUIT where the connection still stands, so the
    // server does not log an aborted transaction; then closed.
    void EndSession();
    // What the sign-on learnt about the link (login, TLS, certificate).
    void NoteLink(const TSmtpResult& signOn);
    std::string NewMessageId() const;
    void AddTextPart(TMimePart* parent, const std::vector<std::string>& lines, const char* subtype,
                     const char* description);

    std::unique_ptr<TSmtpClient> smtp_;
    std::unique_ptr<TMimeMessage> message_;
    uint8_t attempts_ = 3;
    mutable std::string encoded_;
    mutable bool encodedStale_ = false;
    size_t encodedSize_ = 0;
    std::string lastError_;
    std::string messageId_;
    std::string loginProblem_;
    bool loginWithoutTls_ = false;
    bool certificateUnchecked_ = false;
    std::string certificateFingerprint_;
    std::string collected_;        // the failures of the send under way
    std::map<int, int> failures_;  // failed tries of each step of the send under way
    // Stop against the end of the message data: whichever comes first wins.
    std::mutex stopMutex_;
    bool stopAsked_ = false;
    bool messageEndSent_ = false;
    std::atomic<bool> stopped_{false};
};

}  // namespace nota
