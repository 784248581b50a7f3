#include "mail/mail_sender_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/ui_dispatcher.h"
#include "mail/mail_send_lock.h"

namespace nota {
namespace {

// The running count lives as long as the process: a worker that ends while
// the program's statics are being destroyed still finds it.
struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

Running& Workers() {
    static Running* running = new Running;
    return *running;
}

}  // namespace

void TMailSenderThread::Start(std::unique_ptr<TMailSender> mailToClone) {
    if (!mailToClone) throw Exception("MailToClone not specified");
    auto* thread = new TMailSenderThread(std::move(mailToClone));
    Running& workers = Workers();
    {
        std::lock_guard guard(workers.mutex);
        ++workers.count;
    }
    try {
        std::thread(&TMailSenderThread::Run, thread).detach();
    } catch (...) {
        delete thread;
        std::lock_guard guard(workers.mutex);
        --workers.count;
        workers.ended.notify_all();
        throw;
    }
}

TMailSenderThread::TMailSenderThread(std::unique_ptr<TMailSender> clone) : clone_(std::move(clone)) {}

void TMailSenderThread::Run(TMailSenderThread* thread) {
    try {
        thread->Execute();
    } catch (...) {
        // An exception must not leave a thread (the process would end);
        // the send's own failures never get here.
    }
    delete thread;
    Running& workers = Workers();
    std::lock_guard guard(workers.mutex);
    --workers.count;
    workers.ended.notify_all();
}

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

int RunningMailSenderThreads() {
    Running& workers = Workers();
    std::lock_guard guard(workers.mutex);
    return workers.count;
}

bool WaitForMailSenderThreads(int timeoutMs, const std::function<void()>& pump) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    Running& workers = Workers();
    for (;;) {
        {
            std::unique_lock lock(workers.mutex);
            if (workers.count == 0) return true;
            if (timeoutMs >= 0 && Clock::now() >= deadline) return false;
            if (!pump) {
                // Nothing to run meanwhile: sleep until a worker ends.
                const auto slice = std::chrono::milliseconds(50);
                workers.ended.wait_for(lock, slice, [&] { return workers.count == 0; });
                continue;
            }
        }
        pump();
    }
}

}  // namespace nota
