/*
 * Chooses the process-wide dispatcher and implements the queued one. A foreign thread puts a
 * pointer to a Job held on its own stack into the queue under the mutex, wakes the owner, and
 * sleeps until the owner's pump marks the job done. The owner runs each call with the lock
 * released.
 */
#include "core/ui_dispatcher.h"

#include <atomic>
#include <chrono>

namespace nota {
namespace {

class DirectDispatcher : public IUiDispatcher {
public:
    void RunOnUiThreadAndWait(const std::function<void()>& call) override { call(); }
};

std::atomic<IUiDispatcher*> g_dispatcher{nullptr};

}  // namespace

IUiDispatcher& UiDispatcher() {
    static DirectDispatcher direct;
    IUiDispatcher* d = g_dispatcher.load();
    return d ? *d : direct;
}

void SetUiDispatcher(IUiDispatcher* dispatcher) { g_dispatcher.store(dispatcher); }

void TQueuedUiDispatcher::RunOnUiThreadAndWait(const std::function<void()>& call) {
    if (std::this_thread::get_id() == owner_) {
        call();
        return;
    }
    Job job{&call, nullptr, false};
    std::unique_lock lock(mutex_);
    queue_.push_back(&job);
    arrived_.notify_all();
    // The pump sets done under this same mutex, so the stack-held Job stays alive until the owner
    // has finished with it; any exception is carried back in job.error.
    finished_.wait(lock, [&] { return job.done; });
    if (job.error) std::rethrow_exception(job.error);
}

int TQueuedUiDispatcher::ProcessPending() {
    int ran = 0;
    std::unique_lock lock(mutex_);
    while (!queue_.empty()) {
        Job* job = queue_.front();
        queue_.pop_front();
        // The lock is dropped while the call runs, so other threads can queue jobs meanwhile, and
        // this same loop picks them up.
        lock.unlock();
        try {
            (*job->call)();
        } catch (...) {
            job->error = std::current_exception();
        }
        lock.lock();
        job->done = true;
        finished_.notify_all();
        ++ran;
    }
    return ran;
}

int TQueuedUiDispatcher::WaitAndProcess(int timeoutMs) {
    {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !queue_.empty(); });
    }
    return ProcessPending();
}

}  // namespace nota
