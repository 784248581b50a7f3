// Sending: the SMTP dialogue step by step, each step tried up to Attempts
// times, and the failure path that reports pmsError and raises.
#include <algorithm>

#include "core/text.h"
#include "mail/codecs/mail_address.h"
#include "mail/mail_sender.h"
#include "mail/mime/mime_message.h"
#include "mail/transport/smtp_client.h"
#include "mail/transport/tcp_socket.h"

namespace nota {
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

bool TMailSender::Stop() {
    std::lock_guard lock(stopMutex_);
    if (messageEndSent_) return false;
    stopAsked_ = true;
    // Ends the wait under way, or fails the next send or receive.
    smtp_->Sock().StopFlag = true;
    return true;
}

bool TMailSender::StopAsked() {
    std::lock_guard lock(stopMutex_);
    return stopAsked_;
}

TSmtpResult TMailSender::RunStep(int id, const std::function<TSmtpResult()>& step, const char* failure, StepKind kind) {
    for (;;) {
        // A stop asked before the step skips it (the step then reads as
        // done, and the check below ends the send); one asked while it ran
        // undoes its success. Either way it is never tried again.
        TSmtpResult result;
        if (!StopAsked()) result = step();
        if (result) {
            if (!StopAsked()) return result;
            stopped_ = true;
            Fail("SMTP Error: Sending stopped.");
        }
        const int attempt = ++failures_[id];
        CollectError(result.Reply);
        CollectError(result.FailureText);
        // Also when the socket has no error: a refused greeting then shows
        // as "0 - " after the server's reply.
        if (kind == StepKind::Login) CollectError(std::to_string(result.SocketError) + " - " + result.SocketErrorText);
        const auto failNow = [&] { Fail(std::string(failure) + "\r\n" + collected_); };
        if (kind == StepKind::Data && result.Outcome == TSmtpOutcome::DataOutcomeUnknown) {
            // Another try could deliver a second copy; a plain failure could
            // hide a delivered message. Say which it is not known to be.
            CollectError("The message may have been delivered: the server did not answer its end.");
            failNow();
        }
        // QUIT comes after the message was taken: never start over for it.
        if (kind == StepKind::Logout && result.LinkLost()) failNow();
        // A permanent refusal (5xx) of the sender, a recipient or the data
        // stays one however often it is asked again.
        if ((kind == StepKind::Transaction || kind == StepKind::Data) && result.Code / 100 == 5 && !result.LinkLost())
            failNow();
        // A port that expects TLS from the first byte stays silent as long
        // on every try.
        if (kind == StepKind::Login && result.Outcome == TSmtpOutcome::GreetingTimedOut) failNow();
        if (attempt >= attempts_) failNow();
        // The server is told we are leaving before the sign-on starts over.
        if (kind == StepKind::Login) EndSession();
        // A reply that is late, cut off or out of bounds leaves the
        // connection out of step: a command repeated on it would be paired
        // with the answer to the one before. The caller starts the send
        // again from a new connection. (A sign-on always reconnects.)
        if (kind != StepKind::Login && result.LinkLost()) return result;
    }
}

TSmtpResult TMailSender::SendToList(int firstId, const std::vector<std::string>& list, const char* failure) {
    int id = firstId;
    // The same reader as the header's, so every address the message names
    // is one the server is given, and nothing else is.
    for (const std::string& entry : list) {
        for (const TAddressItem& item : ParseAddressList(entry)) {
            const std::string& address = item.Mailbox.Address;
            if (TSmtpResult sent = RunStep(
                    id++, [&] { return smtp_->SendRcptTo(address); }, failure);
                !sent)
                return sent;
        }
    }
    return {};
}

void TMailSender::CheckAddresses() {
    if (!From.empty() && !IsMailAddress(From)) Fail("SMTP Error: Invalid sender address: \"" + From + "\"");
    size_t count = 0;
    for (const std::vector<std::string>* list : {&Header().ToList, &Header().CCList, &BccList}) {
        for (const std::string& entry : *list) {
            for (const TAddressItem& item : ParseAddressList(entry)) {
                if (!item.Valid) Fail("SMTP Error: Invalid recipient address: \"" + item.Text + "\"");
                ++count;
            }
        }
    }
    if (count == 0) Fail("SMTP Error: No recipient address");
}

void TMailSender::EndSession() {
    // A connection that broke off is closed already.
    if (smtp_->Sock().Socket() < 0) return;
    // A stopped send may have left the server in the middle of the message
    // data, where QUIT would be taken for one more line of it.
    if (stopped_) {
        smtp_->Sock().Close();
        return;
    }
    (void)smtp_->SignOff();  // its answer changes nothing now
}

void TMailSender::NoteLink(const TSmtpResult& signOn) {
    loginProblem_ = signOn.LoginProblem;
    const TCustomTls& tls = smtp_->Sock().SSL();
    const bool login = !Username().empty() || !Password().empty();
    const bool loginSent = login && (smtp_->AuthDone() || loginProblem_.rfind("login refused", 0) == 0);
    loginWithoutTls_ = loginSent && !tls.SSLEnabled();
    certificateUnchecked_ = tls.SSLEnabled() && !VerifyCert() && CertificatePin().empty();
    certificateFingerprint_ = tls.PeerFingerprint();
    // Whatever fails later, the operator learns first that the password
    // was refused.
    if (!loginProblem_.empty()) CollectError(loginProblem_);
}

TSmtpResult TMailSender::RunTransaction() {
    NoteLink(RunStep(
        0, [&] { return smtp_->SignOn(); }, "SMTP Error: Unable to Login.", StepKind::Login));
    if (DeliveryConfirmation) {
        if (smtp_->FindCapability("DSN").empty())
            Fail("SMTP Error: The SMTP Server does not support Delivery Status Notification");
        smtp_->DeliveryStatusNotification = {dsnSucecess, dsnFailure};
    }
    Report(pmsStartSends);
    const int size = static_cast<int>(encodedSize_);
    if (TSmtpResult sent = RunStep(
            1, [&] { return smtp_->SendMailFrom(From, size); }, "SMTP Error: Unable to send MailFrom.");
        !sent)
        return sent;
    Report(pmsSendTo);
    if (TSmtpResult sent = SendToList(100000, Header().ToList, "SMTP Error: Unable to send MailTo."); !sent)
        return sent;
    if (!Header().CCList.empty()) {
        Report(pmsSendCC);
        if (TSmtpResult sent = SendToList(200000, Header().CCList, "SMTP Error: Unable to send CC list."); !sent)
            return sent;
    }
    if (!BccList.empty()) {
        Report(pmsSendBCC);
        if (TSmtpResult sent = SendToList(300000, BccList, "SMTP Error: Unable to send BCC list."); !sent) return sent;
    }
    Report(pmsSendData);
    return RunStep(
        2, [&] { return smtp_->SendData(message_->Lines); }, "SMTP Error: Unable to send Mail data.", StepKind::Data);
}

void TMailSender::SendBlocking() {
    try {
        collected_.clear();
        failures_.clear();
        loginProblem_.clear();
        loginWithoutTls_ = certificateUnchecked_ = false;
        certificateFingerprint_.clear();
        {
            std::lock_guard lock(stopMutex_);
            stopAsked_ = messageEndSent_ = false;
        }
        stopped_ = false;
        TTcpSocket& sock = smtp_->Sock();
        sock.StopFlag = false;
        sock.HeartbeatRate = OnWaiting ? std::max(WaitingEvery, 10) : 0;
        sock.OnHeartbeat = [this](TBlockingSocket&) {
            if (OnWaiting) OnWaiting();
        };
        smtp_->BeforeMessageEnd = [this] {
            std::lock_guard lock(stopMutex_);
            if (stopAsked_) return false;
            messageEndSent_ = true;
            return true;
        };
        BuildMessage();
        if (TimeOut > 0) {
            smtp_->Timeout = TimeOut;
            smtp_->Sock().ConnectionTimeout = TimeOut;
            smtp_->Sock().NonblockSendTimeout = TimeOut;
        }
        Report(pmsLoginSMTP);
        if (Host().empty()) Fail("SMTP Error: Server not informed");
        CheckAddresses();
        // A connection that broke off in the middle of the dialogue is
        // closed, and the send starts again from a new one.
        while (!RunTransaction()) {
            smtp_->Sock().Close();
            Report(pmsLoginSMTP);
        }
        // The server has the message now, but a QUIT that is not answered
        // still counts as a failed send. It ends here either way: a broken
        // link fails it rather than starting over.
        Report(pmsLogoutSMTP);
        (void)RunStep(
            3, [&] { return smtp_->SignOff(); }, "SMTP Error: Unable to Logout.", StepKind::Logout);
        Report(pmsDone);
        if (OnAfterMailProcess) OnAfterMailProcess(this);
    } catch (...) {
        // A failed send leaves no connection open behind it, and ends the
        // dialogue as a client should.
        EndSession();
        ClearMessage();
        throw;
    }
    ClearMessage();
}

}  // namespace nota
