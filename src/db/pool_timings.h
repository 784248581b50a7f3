// The times the pool works with, in one object so that tests can shorten
// them: the clock that ages connections, the pause between validation
// passes, how long a take waits for a free slot, and how long shutdown waits
// for the validation thread. Every member can be read and changed from any
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "core/clock.h"

namespace nota {

class TPoolTimings {
public:
    static constexpr uint32_t kPassIntervalMs = 30000;
    static constexpr uint32_t kTakeWaitMs = 30000;
    static constexpr uint32_t kStopWaitMs = 5000;

    // Milliseconds, on the same scale as a connection's login tick.
    uint32_t Now() const {
        std::function<uint32_t()> clock;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            clock = clock_;
        }
        return clock ? clock() : GetTickCount();
    }
    // Null restores the tick counter.
    void SetClock(std::function<uint32_t()> clock) {
        std::lock_guard<std::mutex> lock(mutex_);
        clock_ = std::move(clock);
    }

    uint32_t PassIntervalMs() const { return Get(passIntervalMs_); }
    uint32_t TakeWaitMs() const { return Get(takeWaitMs_); }
    uint32_t StopWaitMs() const { return Get(stopWaitMs_); }
    void SetTakeWaitMs(uint32_t ms) { Put(takeWaitMs_, ms); }
    // The validation thread picks a new interval up at once through the
    // manager (TMyConnectionPoolManager::SetPassInterval).
    void SetPassIntervalMs(uint32_t ms) { Put(passIntervalMs_, ms); }

private:
    uint32_t Get(const uint32_t& v) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return v;
    }
    void Put(uint32_t& v, uint32_t ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        v = ms;
    }

    mutable std::mutex mutex_;
    std::function<uint32_t()> clock_;
    uint32_t passIntervalMs_ = kPassIntervalMs;
    uint32_t takeWaitMs_ = kTakeWaitMs;
    uint32_t stopWaitMs_ = kStopWaitMs;
};

}  // namespace nota
