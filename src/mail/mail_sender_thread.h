// The worker that delivers a background send. It owns a copy of the mail
// component, waits for MailSendLock so background sends go one after
// another, and sends the copy with every event handed to the user-interface
// thread (UiDispatcher) and waited for there. A failure never leaves the
// worker: the application learns of it through pmsError and
// OnMailException only. The worker frees the copy and itself when it ends.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "mail/mail_sender.h"

namespace nota {

class TMailSenderThread {
public:
    // Starts a worker for `mailToClone`, which it takes over. Returns at
    // once. Raises "MailToClone not specified" when given none.
    static void Start(std::unique_ptr<TMailSender> mailToClone);

    TMailSenderThread(const TMailSenderThread&) = delete;
    TMailSenderThread& operator=(const TMailSenderThread&) = delete;

private:
    explicit TMailSenderThread(std::unique_ptr<TMailSender> clone);
    static void Run(TMailSenderThread* thread);
    void Execute();
    void InstallRelays();

    std::unique_ptr<TMailSender> clone_;
    std::atomic<bool> terminated_{false};
    // What the relays hand to the UI thread.
    TMailStatus status_ = pmsStartProcess;
    std::string exceptionText_;
    // The application's handlers, taken from the copy before the relays
    // replace them.
    TNotifyEvent savedBefore_;
    TOnMailProcess savedProcess_;
    TNotifyEvent savedAfter_;
    TOnMailException savedException_;
};

// How many background sends are under way (started and not yet ended).
int RunningMailSenderThreads();

// Waits until no background send is under way; false when `timeoutMs`
// (negative: no limit) passed first. The workers wait for the UI thread at
// every event, so on the UI thread pass a `pump` that runs its queued calls
// (for example TQueuedUiDispatcher::WaitAndProcess with a short wait); it
// is called between checks. For the program's shutdown and for tests.
bool WaitForMailSenderThreads(int timeoutMs, const std::function<void()>& pump = {});

}  // namespace nota
