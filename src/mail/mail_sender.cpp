/*
 * Implements the TMailSender component's plumbing. The SMTP settings are forwarded to the owned
 * TSmtpClient and Priority to the owned message header, so Assign copies them through the setters.
 * AddRecipient turns a typed recipient text into header To entries. SendMail either sends at once
 * or hands a full copy to a worker thread. ClearMessage empties the message but keeps server
 * settings and sender.
 */
#include "mail/mail_sender.h"

#include <algorithm>

#include "core/text.h"
#include "mail/codecs/mail_address.h"
#include "mail/mail_sender_thread.h"
#include "mail/mime/mime_message.h"
#include "mail/transport/smtp_client.h"

namespace nota {

const char* MailStatusName(TMailStatus status) {
    static constexpr const char* kNames[] = {
        "pmsStartProcess", "pmsConfigHeaders", "pmsAddingMimeParts", "pmsLoginSMTP", "pmsStartSends", "pmsSendTo",
        "pmsSendCC",       "pmsSendBCC",       "pmsSendReplyTo",     "pmsSendData",  "pmsLogoutSMTP", "pmsDone",
        "pmsError"};
    // The 13 names follow the enum's values 0 to 12, with pmsError last. For example, 11 gives
    // "pmsDone" and 13 gives "".
    return status <= pmsError ? kNames[status] : "";
}

TMailSender::TMailSender(TComponentBase* owner)
    : TComponentBase(owner),
      smtp_(std::make_unique<TSmtpClient>()),
      message_(std::make_unique<TMimeMessage>()) {
    message_->Header.Priority = TMessPriority::MP_normal;
}

TMailSender::~TMailSender() = default;

const AnsiString& TMailSender::Host() const { return smtp_->TargetHost; }
void TMailSender::SetHost(const AnsiString& value) { smtp_->TargetHost = value; }
const AnsiString& TMailSender::Port() const { return smtp_->TargetPort; }
void TMailSender::SetPort(const AnsiString& value) { smtp_->TargetPort = value; }
const AnsiString& TMailSender::Username() const { return smtp_->UserName; }
void TMailSender::SetUsername(const AnsiString& value) { smtp_->UserName = value; }
const AnsiString& TMailSender::Password() const { return smtp_->Password; }
void TMailSender::SetPassword(const AnsiString& value) { smtp_->Password = value; }
bool TMailSender::UsesImplicitTls() const { return smtp_->FullSSL; }
void TMailSender::SetSSL(bool value) { smtp_->FullSSL = value; }
bool TMailSender::RequiresStartTls() const { return smtp_->AutoTLS; }
void TMailSender::SetTLS(bool value) { smtp_->AutoTLS = value; }
bool TMailSender::VerifyCert() const { return smtp_->Sock().SSL().VerifyCert; }
void TMailSender::SetVerifyCert(bool value) { smtp_->Sock().SSL().VerifyCert = value; }
const std::string& TMailSender::CAFile() const { return smtp_->Sock().SSL().CertCAFile; }
void TMailSender::SetCAFile(const std::string& value) { smtp_->Sock().SSL().CertCAFile = value; }
const std::string& TMailSender::SNIHost() const { return smtp_->Sock().SSL().SNIHost; }
void TMailSender::SetSNIHost(const std::string& value) { smtp_->Sock().SSL().SNIHost = value; }
const std::string& TMailSender::CertificatePin() const { return smtp_->Sock().SSL().PinnedCertificate; }
void TMailSender::SetCertificatePin(const std::string& value) { smtp_->Sock().SSL().PinnedCertificate = value; }
TMessPriority TMailSender::Priority() const { return message_->Header.Priority; }
void TMailSender::SetPriority(TMessPriority value) { message_->Header.Priority = value; }
TMessageHeader& TMailSender::Header() { return message_->Header; }
const TMessageHeader& TMailSender::Header() const { return message_->Header; }

void TMailSender::SetAttempts(uint8_t value) {
    if (value == attempts_) return;
    // Zero becomes 1, so SetAttempts(0) leaves one try. Any other value is kept as given.
    attempts_ = std::max<uint8_t>(value, 1);
}

void TMailSender::AddRecipient(const std::string& email, const std::string& name) {
    std::vector<std::string>& to = message_->Header.ToList;
    bool first = true;
    for (const TAddressItem& item : ParseAddressList(email)) {
        if (!item.Valid) {
            // A text that is not an address still takes a place in ToList, as typed.
            to.push_back(item.Text);
        } else {
            // The caller's name replaces the parsed one only for the first item, and only when it
            // is not blank. For "Ana <a@x>; b@y" with name "Cliente", the entries are the
            // formatted "Cliente" with a@x, and bare b@y, because the second item's own name is
            // empty.
            const bool ownName = !first || Trim(name).empty();
            to.push_back(FormatMailbox(ownName ? item.Mailbox.Name : name, item.Mailbox.Address));
        }
        // Cleared after an invalid item too, so if the first item is not an address, the caller's
        // name is used for none.
        first = false;
    }
}

void TMailSender::SendMail(bool inBackground) {
    if (!inBackground) {
        SendBlocking();
        return;
    }
    // The copy has no owner. Its ownership passes to the worker through Start, so this component's
    // message and lists stay untouched by the send.
    auto clone = std::make_unique<TMailSender>();
    clone->Assign(this);
    TMailSenderThread::Start(std::move(clone));
}

void TMailSender::ClearMessage() {
    Attachments.Clear();
    message_->Clear();  // the header too: Date 0, priority unknown
    // Together with encodedStale_ false, EncodedMessage returns an empty text instead of encoding
    // the cleared message.
    encoded_.clear();
    encodedStale_ = false;
    encodedSize_ = 0;
    ReplyToList.clear();
    BccList.clear();
    Subject.clear();
    HtmlBody.clear();
    TextBody.clear();
}

void TMailSender::Assign(const TComponentBase* source) {
    const auto* other = dynamic_cast<const TMailSender*>(source);
    // A null source also fails the cast and takes this path.
    if (other == nullptr) throw Exception("Source must be TMailSender");
    if (other == this) return;
    // These values live in the SMTP client and the message header, so they are copied through the
    // accessors rather than as fields.
    SetHost(other->Host());
    SetPort(other->Port());
    SetUsername(other->Username());
    SetPassword(other->Password());
    SetSSL(other->UsesImplicitTls());
    SetTLS(other->RequiresStartTls());
    SetVerifyCert(other->VerifyCert());
    SetCAFile(other->CAFile());
    SetSNIHost(other->SNIHost());
    SetCertificatePin(other->CertificatePin());
    SetPriority(other->Priority());
    ReadingConfirmation = other->ReadingConfirmation;
    DeliveryConfirmation = other->DeliveryConfirmation;
    IsHTML = other->IsHTML;
    UseThread = other->UseThread;
    TimeOut = other->TimeOut;
    // Goes through the setter, so the copy keeps at least one try.
    SetAttempts(other->Attempts());
    From = other->From;
    FromName = other->FromName;
    Subject = other->Subject;
    DefaultCharset = other->DefaultCharset;
    IDECharset = other->IDECharset;
    // Handlers are copied as they are, so a background copy calls the same functions from its
    // worker thread.
    OnBeforeMailProcess = other->OnBeforeMailProcess;
    OnMailProcess = other->OnMailProcess;
    OnAfterMailProcess = other->OnAfterMailProcess;
    OnMailException = other->OnMailException;
    OnWaiting = other->OnWaiting;
    WaitingEvery = other->WaitingEvery;
    Tag = other->Tag;
    // A deep copy: the worker's attachments own their own bytes.
    Attachments.Assign(other->Attachments);
    TextBody = other->TextBody;
    HtmlBody = other->HtmlBody;
    ReplyToList = other->ReplyToList;
    BccList = other->BccList;
    // Only these header fields are copied. Subject, From, Message-ID and Reply-To are left out,
    // because BuildMessage writes them into the header from the component's own fields.
    TMessageHeader& header = message_->Header;
    const TMessageHeader& from = other->message_->Header;
    header.ToList = from.ToList;
    header.CCList = from.CCList;
    header.Organization = from.Organization;
    header.CustomHeaders = from.CustomHeaders;
    header.Date = from.Date;
    header.XMailer = from.XMailer;
}

}  // namespace nota
