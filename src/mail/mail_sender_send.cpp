// Sending: the SMTP dialogue step by step, each step tried up to Attempts
// times, and the failure path that reports pmsError and raises.
#include "core/text.h"
#include "mail/mail_sender.h"
#include "mail/mime/mime_message.h"
#include "mail/transport/smtp_client.h"
#include "mail/transport/tcp_socket.h"

namespace nota {
namespace {

// The address of a recipient entry: what stands between the first "<" and
// the following ">", or the whole entry when it has no angle brackets.
std::string RecipientAddress(const std::string& entry) {
    const size_t open = entry.find('<');
    const size_t start = open == std::string::npos ? 0 : open + 1;
    const size_t close = entry.find('>', start);
    return Trim(entry.substr(start, close == std::string::npos ? std::string::npos : close - start));
}

}  // namespace

void TMailSender::Report(TMailStatus status) {
    if (OnMailProcess) OnMailProcess(*this, status);
}

void TMailSender::CollectError(const std::string& text) {
    // Each text once: three failed connections give one socket error text.
    if (Trim(text).empty() || collected_.find(text) != std::string::npos) return;
    if (!collected_.empty()) collected_ += "\r\n";
    collected_ += text;
}

void TMailSender::Fail(const std::string& message) {
    lastError_ = message;
    Report(pmsError);
    Exception error(message);
    if (OnMailException) {
        bool throwIt = true;
        OnMailException(*this, error, throwIt);
        if (!throwIt) throw EAbort();
    }
    throw error;
}

void TMailSender::RunStep(const std::function<bool()>& step, const char* failure, bool collectSocketError) {
    for (int attempt = 1;; ++attempt) {
        if (step()) return;
        CollectError(smtp_->ResultString());
        if (collectSocketError) {
            // Also when the socket has no error: a refused greeting then
            // shows as "0 - " after the server's reply.
            const TTcpSocket& sock = smtp_->Sock();
            CollectError(std::to_string(sock.LastErrorCode()) + " - " + sock.LastErrorText());
        }
        if (attempt >= attempts_) Fail(std::string(failure) + "\r\n" + collected_);
    }
}

void TMailSender::SendToList(const std::vector<std::string>& list, const char* failure) {
    for (const std::string& entry : list) {
        const std::string address = RecipientAddress(entry);
        RunStep([&] { return smtp_->SendRcptTo(address); }, failure);
    }
}

void TMailSender::SendBlocking() {
    try {
        collected_.clear();
        BuildMessage();
        if (TimeOut > 0) {
            smtp_->Timeout = TimeOut;
            smtp_->Sock().ConnectionTimeout = TimeOut;
        }
        Report(pmsLoginSMTP);
        if (Host().empty()) Fail("SMTP Error: Server not informed");
        RunStep([&] { return smtp_->SignOn(); }, "SMTP Error: Unable to Login.", true);
        if (DeliveryConfirmation) {
            if (smtp_->FindCapability("DSN").empty())
                Fail("SMTP Error: The SMTP Server does not support Delivery Status Notification");
            smtp_->DeliveryStatusNotification = {dsnSucecess, dsnFailure};
        }
        Report(pmsStartSends);
        const int size = static_cast<int>(encoded_.size());
        RunStep([&] { return smtp_->SendMailFrom(From, size); }, "SMTP Error: Unable to send MailFrom.");
        Report(pmsSendTo);
        SendToList(std::vector<std::string>(Header().ToList), "SMTP Error: Unable to send MailTo.");
        if (!Header().CCList.empty()) {
            Report(pmsSendCC);
            SendToList(std::vector<std::string>(Header().CCList), "SMTP Error: Unable to send CC list.");
        }
        if (!BccList.empty()) {
            Report(pmsSendBCC);
            SendToList(std::vector<std::string>(BccList), "SMTP Error: Unable to send BCC list.");
        }
        Report(pmsSendData);
        RunStep([&] { return smtp_->SendData(message_->Lines); }, "SMTP Error: Unable to send Mail data.");
        // The server has the message now, but a QUIT that is not answered
        // still counts as a failed send.
        Report(pmsLogoutSMTP);
        RunStep([&] { return smtp_->SignOff(); }, "SMTP Error: Unable to Logout.");
        Report(pmsDone);
        if (OnAfterMailProcess) OnAfterMailProcess(this);
    } catch (...) {
        ClearMessage();
        throw;
    }
    ClearMessage();
}

}  // namespace nota
