// The pool's background thread: every pass interval (less the length of the
// previous pass) it runs one round of validation passes, until it is
// stopped. Its state is shared with the thread itself, so a thread that does
// not end within the stop wait can be left to finish on its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "db/pool_timings.h"

namespace nota {

class TValidateThread {
public:
    // Runs one round; it should give up early once `terminated` is set.
    using Round = std::function<void(const std::atomic<bool>& terminated)>;

    TValidateThread(std::shared_ptr<const TPoolTimings> timings, Round round);
    // Stops the thread if Stop was not called.
    ~TValidateThread();
    TValidateThread(const TValidateThread&) = delete;
    TValidateThread& operator=(const TValidateThread&) = delete;

    // Sets the terminate flag and the stop event and waits up to `waitMs`
    // for the thread to end. False when it did not end in time; it is then
    // left running and ends by itself after its current round.
    bool Stop(uint32_t waitMs);
    // The pass interval changed: the current wait is measured again.
    void Reschedule();

    struct Control;

private:
    std::shared_ptr<Control> control_;
    std::thread thread_;
};

}  // namespace nota
