/*
 * Runs the validation thread: a loop that sleeps until the next pass is due, runs one round and
 * times it. A shared Control block lets Stop and Reschedule wake the wait under its mutex, and
 * lets Stop learn that the loop has ended. The thread holds its own references to Control and the
 * timings, so a detached thread can outlive its TValidateThread.
 */
#include "db/pool_validate_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace nota {

struct TValidateThread::Control {
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;         // the stop event
    bool rescheduled = false;  // the interval changed while waiting
    bool finished = false;
    // Atomic because the round reads it without the mutex, to cut a pass short.
    std::atomic<bool> terminated{false};
};

namespace {

using Clock = std::chrono::steady_clock;

void Run(std::shared_ptr<const TPoolTimings> timings, TValidateThread::Round round,
         std::shared_ptr<TValidateThread::Control> control) {
    Clock::time_point lastEnd = Clock::now();
    Clock::duration lastPass{0};
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(control->mutex);
            bool stop = false;
            for (;;) {
                const auto interval = std::chrono::milliseconds(timings->PassIntervalMs());
                // Rounds start one interval apart, counted from each round's start. With a 30000
                // ms interval and a 2000 ms pass, the next is due 28000 ms after the pass ended; a
                // 35000 ms pass makes it due at once.
                const Clock::time_point due = lastPass >= interval ? lastEnd : lastEnd + (interval - lastPass);
                control->changed.wait_until(lock, due, [&] { return control->stop || control->rescheduled; });
                if (control->stop) {
                    stop = true;
                    break;
                }
                // A changed interval clears the flag and recomputes the deadline from the same
                // lastEnd, so the new interval counts from the last pass, not from the change.
                if (!control->rescheduled) break;
                control->rescheduled = false;
            }
            if (stop) break;
        }
        const Clock::time_point start = Clock::now();
        try {
            round(control->terminated);
        } catch (...) {
            // A failed round must not end the thread; the next one tries again.
        }
        lastEnd = Clock::now();
        lastPass = lastEnd - start;
    }
    {
        std::lock_guard<std::mutex> lock(control->mutex);
        control->finished = true;
    }
    control->changed.notify_all();
}

}  // namespace

TValidateThread::TValidateThread(std::shared_ptr<const TPoolTimings> timings, Round round)
    : control_(std::make_shared<Control>()) {
    thread_ = std::thread(Run, std::move(timings), std::move(round), control_);
}

TValidateThread::~TValidateThread() {
    if (thread_.joinable()) Stop(TPoolTimings::kStopWaitMs);
}

bool TValidateThread::Stop(uint32_t waitMs) {
    if (!thread_.joinable()) return true;
    std::unique_lock<std::mutex> lock(control_->mutex);
    control_->stop = true;
    control_->terminated = true;
    control_->changed.notify_all();
    const bool ended =
        control_->changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return control_->finished; });
    lock.unlock();
    if (ended)
        thread_.join();
    else
        thread_.detach();
    return ended;
}

void TValidateThread::Reschedule() {
    {
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->rescheduled = true;
    }
    control_->changed.notify_all();
}

}  // namespace nota
