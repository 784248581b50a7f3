// Running a call on the user-interface thread and waiting for it.
//
// Worker threads (the background mail send) hand every event to the UI thread
// through this interface and block until it has run, so the UI thread must
// keep processing its queue and must never wait for a worker. The engines see
// only this interface; the Qt binding and a test implementation sit behind it.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace nota {

class IUiDispatcher {
public:
    virtual ~IUiDispatcher() = default;
    // Runs `call` on the UI thread and returns once it has run. An exception
    // thrown by `call` comes out here, in the calling thread. Called on the UI
    // thread itself, runs `call` at once.
    virtual void RunOnUiThreadAndWait(const std::function<void()>& call) = 0;
};

// The process-wide dispatcher. Without one installed, calls run directly in
// the calling thread (a console tool has no UI thread to hand them to).
// Process-wide because a process has one UI thread, which the mail worker
// below the app layer must reach.
IUiDispatcher& UiDispatcher();
void SetUiDispatcher(IUiDispatcher* dispatcher);

// A dispatcher whose "UI thread" is whichever thread created it; that thread
// runs the queued calls when it pumps. Used by tests and console tools.
class TQueuedUiDispatcher : public IUiDispatcher {
public:
    TQueuedUiDispatcher() : owner_(std::this_thread::get_id()) {}

    void RunOnUiThreadAndWait(const std::function<void()>& call) override;

    // Runs every call queued so far; returns how many ran. Owner thread only.
    int ProcessPending();
    // Waits up to `timeoutMs` for a call to arrive, then runs what is queued.
    int WaitAndProcess(int timeoutMs);

private:
    struct Job {
        const std::function<void()>* call;
        std::exception_ptr error;
        bool done = false;
    };
    std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable finished_;
    std::deque<Job*> queue_;
};

}  // namespace nota
