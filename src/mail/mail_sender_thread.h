// The worker that delivers a background send. It owns a copy of the mail
// component, waits for MailSendLock so background sends go one after
// another, and sends the copy with every event handed to the user-interface
// thread (UiDispatcher) and waited for there. A failure never leaves the
// worker: the application learns of it through pmsError and
// OnMailException only. The worker frees the copy when the send ends; the
// worker itself and its thread belong to TMailSendWorkers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "mail/mail_sender.h"

namespace nota {

class TMailSenderThread {
public:
    // Starts a worker for `mailToClone`, which it takes over, on the
    // process's MailSendWorkers(). Returns at once. Raises "MailToClone not
    // specified" when given none.
    static void Start(std::unique_ptr<TMailSender> mailToClone);

    explicit TMailSenderThread(std::unique_ptr<TMailSender> clone);
    TMailSenderThread(const TMailSenderThread&) = delete;
    TMailSenderThread& operator=(const TMailSenderThread&) = delete;

    // The whole send, in the calling thread.
    void Execute();

private:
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

// The owner of every background send: each worker object with its thread.
// A worker that ends only says so; the owner joins it and frees it (on the
// next start or wait), and its destructor waits for and joins whatever is
// left, so no worker outlives it and none is left detached.
class TMailSendWorkers {
public:
    TMailSendWorkers();
    ~TMailSendWorkers();
    TMailSendWorkers(const TMailSendWorkers&) = delete;
    TMailSendWorkers& operator=(const TMailSendWorkers&) = delete;

    // Starts a worker for `mailToClone`; returns at once. Raises
    // "MailToClone not specified" when given none.
    void Start(std::unique_ptr<TMailSender> mailToClone);
    // Sends started and not yet ended.
    int Running() const;
    // As WaitForMailSenderThreads below.
    bool Wait(int timeoutMs, const std::function<void()>& pump = {});

private:
    struct Worker {
        std::unique_ptr<TMailSenderThread> send;
        std::thread thread;
        bool ended = false;
    };
    void JoinEnded();  // with mutex_ held

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::list<Worker> workers_;
};

// The process's workers. Made on first use and destroyed with the program's
// statics, joining any send still under way.
TMailSendWorkers& MailSendWorkers();

// How many background sends are under way (started and not yet ended).
int RunningMailSenderThreads();

// Waits until no background send is under way; false when `timeoutMs`
// (negative: no limit) passed first. The workers wait for the UI thread at
// every event, so on the UI thread pass a `pump` that runs its queued calls
// (for example TQueuedUiDispatcher::WaitAndProcess with a short wait); it
// is called between checks. For the program's shutdown and for tests.
bool WaitForMailSenderThreads(int timeoutMs, const std::function<void()>& pump = {});

}  // namespace nota
