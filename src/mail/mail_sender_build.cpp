// Building the message: header fields from the settings, then the MIME tree.
// An HTML body with a plain-text alternative becomes
// multipart/alternative(text/plain, multipart/related(text/html, files));
// anything else is multipart/mixed with the parts directly under it.
#include <chrono>
#include <cstdint>
#include <random>

#include "core/text.h"
#include "mail/codecs/mail_address.h"
#include "mail/mime/content_type.h"
#include "mail/mime/mime_message.h"
#include "mail/mime/mime_part.h"
#include "mail/mail_sender.h"
#include "mail/transport/smtp_client.h"

namespace nota {
namespace {

// Entries joined with ";"; an entry holding a blank or control character, a
// double quote or ";" goes in double quotes with its inner quotes doubled.
std::string JoinReplyTo(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& entry : entries) {
        if (!out.empty()) out += ';';
        bool quote = false;
        for (unsigned char c : entry) quote = quote || c <= ' ' || c == '"' || c == ';';
        if (!quote) {
            out += entry;
            continue;
        }
        out += '"';
        for (char c : entry) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

// A random part no other message shares, "@" and a domain: the sender's,
// else this machine's name when it is a domain name.
std::string MessageIdFor(const std::string& sender, const std::string& hostName) {
    std::random_device random;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {
        uint32_t r = random();
        for (int k = 0; k < 8; ++k, r >>= 4) id += kHex[r & 15];
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    id += "." + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    const size_t at = sender.rfind('@');
    const std::string domain = at == std::string::npos ? std::string() : sender.substr(at + 1);
    if (IsDomainName(domain)) return id + "@" + domain;
    if (IsDomainName(hostName) && hostName.find('.') != std::string::npos) return id + "@" + hostName;
    return id + "@localhost";
}

std::string LinesAsText(const std::vector<std::string>& lines) {
    size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string out;
    out.reserve(size);
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

}  // namespace

std::string TMailSender::NewMessageId() const { return MessageIdFor(From, smtp_->SystemName); }

void TMailSender::AddTextPart(TMimePart* parent, const std::vector<std::string>& lines, const char* subtype,
                              const char* description) {
    TMimePart* part = message_->AddChildPart(parent);
    part->DecodedLines = LinesAsText(lines);
    part->SetPrimary("text");
    part->Secondary = subtype;
    part->Description = description;
    part->Disposition = "inline";
    part->CharsetCode = DefaultCharset;
    part->TargetCharset = IDECharset;
    part->ConvertCharset = DefaultCharset != IDECharset;
    part->SetEncoding("base64");
    part->EncodeBody();
    part->EncodeHeaderLines();
}

void TMailSender::BuildMessage() {
    if (OnBeforeMailProcess) OnBeforeMailProcess(this);
    Report(pmsStartProcess);
    Report(pmsConfigHeaders);

    TMessageHeader& header = message_->Header;
    header.CharsetCode = DefaultCharset;
    header.TargetCharset = IDECharset;
    header.Subject = Subject;
    // The name is quoted and escaped, so nothing in it can pass for the
    // address (a store called `X" <boss@elsewhere>` stays a name).
    header.From = FormatMailbox(FromName, From);
    // Large mailbox providers refuse mail without one, and the log keeps it
    // beside the sale.
    if (Trim(header.MessageID).empty()) header.MessageID = NewMessageId();
    messageId_ = Trim(header.MessageID);
    if (!ReplyToList.empty()) header.ReplyTo = JoinReplyTo(ReplyToList);
    // Each goes first, so a delivery receipt ends up before a read receipt.
    if (ReadingConfirmation)
        header.CustomHeaders.insert(header.CustomHeaders.begin(), "Disposition-Notification-To: " + header.From);
    if (DeliveryConfirmation)
        header.CustomHeaders.insert(header.CustomHeaders.begin(), "Return-Receipt-To: " + header.From);
    header.XMailer = "CancelamentoNota Mailer";
    Report(pmsAddingMimeParts);

    const bool alternative = IsHTML && !HtmlBody.empty() && !TextBody.empty();
    TMimePart* parent = message_->AddMultipartPart(alternative ? "alternative" : "mixed");
    parent->CharsetCode = DefaultCharset;
    parent->TargetCharset = IDECharset;
    parent->ConvertCharset = DefaultCharset != IDECharset;

    if (!TextBody.empty()) AddTextPart(parent, TextBody, "plain", "Message text");
    if (alternative) parent = message_->AddMultipartPart("related", parent);
    if (IsHTML && !HtmlBody.empty()) AddTextPart(parent, HtmlBody, "html", "HTML text");

    const std::string html = IsHTML ? AnsiLowerCase(LinesAsText(HtmlBody)) : std::string();
    for (int i = 0; i < Attachments.Count(); ++i) {
        const TMailAttachment& file = Attachments.Items(i);
        TMimePart* part = message_->AddChildPart(parent);
        part->DecodedLines = file.Data;
        part->Description = file.Description;
        part->Disposition = file.Inline ? "inline" : "attachment";
        // An HTML body that shows the file refers to it as "cid:<description>".
        if (IsHTML && html.find(":" + AnsiLowerCase(file.Description)) != std::string::npos)
            part->ContentID = file.Description;
        part->FileName = FileNameOfPath(file.FileName);
        part->TypeFromFileExtension(file.FileName);
        part->SetEncoding("base64");
        part->CharsetCode = IDECharset;
        part->TargetCharset = IDECharset;
        part->ConvertCharset = false;
        part->EncodeBody();
        part->EncodeHeaderLines();
        // The file's bytes stay in the attachment; a second copy in the part
        // has done its job once encoded.
        std::string().swap(part->DecodedLines);
    }

    message_->Encode();
    encodedSize_ = 0;
    for (const std::string& line : message_->Lines) encodedSize_ += line.size() + 2;
    encoded_.clear();
    encodedStale_ = true;
}

const std::string& TMailSender::EncodedMessage() const {
    if (encodedStale_) {
        encoded_ = LinesAsText(message_->Lines);
        encodedStale_ = false;
    }
    return encoded_;
}

}  // namespace nota
