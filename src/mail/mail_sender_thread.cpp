#include "mail/mail_sender_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/ui_dispatcher.h"
#include "mail/mail_send_lock.h"

namespace nota {

void TMailSenderThread::Start(std::unique_ptr<TMailSender> mailToClone) {
    MailSendWorkers().Start(std::move(mailToClone));
}

TMailSenderThread::TMailSenderThread(std::unique_ptr<TMailSender> clone) : clone_(std::move(clone)) {}

void TMailSenderThread::Execute() {
    status_ = pmsStartProcess;
    savedBefore_ = clone_->OnBeforeMailProcess;
    savedProcess_ = clone_->OnMailProcess;
    savedAfter_ = clone_->OnAfterMailProcess;
    savedException_ = clone_->OnMailException;
    std::unique_lock lock(MailSendLock());
    InstallRelays();
    clone_->UseThread = false;
    // The waiting hook belongs to the thread that asked for the send (a
    // window pumping its events); this worker waits on its own.
    clone_->OnWaiting = nullptr;
    try {
        if (!terminated_) clone_->SendBlocking();
    } catch (...) {
        // Already reported as pmsError and to OnMailException on the UI
        // thread; there is nobody to raise it to here. An exception out of a
        // handler on the UI thread ends the send the same way.
    }
    clone_.reset();
    terminated_ = true;
    lock.unlock();
}

// Every event goes to the UI thread, and the worker waits for it there even
// when the application has no handler for it, so the events of one send
// run in order and never at the same time as the send.
void TMailSenderThread::InstallRelays() {
    clone_->OnBeforeMailProcess = [this](TComponentBase* sender) {
        UiDispatcher().RunOnUiThreadAndWait([&] {
            if (savedBefore_) savedBefore_(sender);
        });
    };
    clone_->OnMailProcess = [this](TMailSender& mail, TMailStatus status) {
        status_ = status;
        UiDispatcher().RunOnUiThreadAndWait([&] {
            if (savedProcess_) savedProcess_(mail, status_);
        });
    };
    clone_->OnAfterMailProcess = [this](TComponentBase* sender) {
        UiDispatcher().RunOnUiThreadAndWait([&] {
            if (savedAfter_) savedAfter_(sender);
        });
    };
    clone_->OnMailException = [this](TMailSender& mail, const Exception& error, bool& throwIt) {
        exceptionText_ = error.Message();
        UiDispatcher().RunOnUiThreadAndWait([&] {
            bool handlerThrowIt = false;
            if (savedException_) savedException_(mail, error, handlerThrowIt);
        });
        // Whatever the handler decided: the failure must not leave the worker.
        throwIt = false;
    };
}

TMailSendWorkers::TMailSendWorkers() {
    // The workers take the send lock: made first, it is still there when
    // this owner joins them on the way out.
    MailSendLock();
}

TMailSendWorkers::~TMailSendWorkers() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] {
        for (const Worker& w : workers_)
            if (!w.ended) return false;
        return true;
    });
    JoinEnded();
}

void TMailSendWorkers::Start(std::unique_ptr<TMailSender> mailToClone) {
    if (!mailToClone) throw Exception("MailToClone not specified");
    std::lock_guard guard(mutex_);
    JoinEnded();
    Worker& worker = workers_.emplace_back();
    worker.send = std::make_unique<TMailSenderThread>(std::move(mailToClone));
    try {
        worker.thread = std::thread([this, &worker] {
            try {
                worker.send->Execute();
            } catch (...) {
                // An exception must not leave a thread (the process would
                // end); the send's own failures never get here.
            }
            std::lock_guard done(mutex_);
            worker.ended = true;
            ended_.notify_all();
        });
    } catch (...) {
        workers_.pop_back();
        throw;
    }
}

void TMailSendWorkers::JoinEnded() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (!it->ended) {
            ++it;
            continue;
        }
        // An ended worker's last step was to say so under the lock we hold:
        // its thread has nothing left to wait for.
        if (it->thread.joinable()) it->thread.join();
        it = workers_.erase(it);
    }
}

int TMailSendWorkers::Running() const {
    std::lock_guard guard(mutex_);
    int running = 0;
    for (const Worker& w : workers_)
        if (!w.ended) ++running;
    return running;
}

bool TMailSendWorkers::Wait(int timeoutMs, const std::function<void()>& pump) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            JoinEnded();
            if (workers_.empty()) return true;
            if (timeoutMs >= 0 && Clock::now() >= deadline) return false;
            if (!pump) {
                // Nothing to run meanwhile: sleep until a worker ends.
                ended_.wait_for(lock, std::chrono::milliseconds(50));
                continue;
            }
        }
        pump();
    }
}

TMailSendWorkers& MailSendWorkers() {
    static TMailSendWorkers workers;
    return workers;
}

int RunningMailSenderThreads() { return MailSendWorkers().Running(); }

bool WaitForMailSenderThreads(int timeoutMs, const std::function<void()>& pump) {
    return MailSendWorkers().Wait(timeoutMs, pump);
}

}  // namespace nota
