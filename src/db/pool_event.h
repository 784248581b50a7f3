// A manual-reset event: once set it stays set, releasing every waiter, until
// it is reset. The pool uses one to let a take wait for a free slot.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace nota {

class TManualResetEvent {
public:
    explicit TManualResetEvent(bool initiallySet) : set_(initiallySet) {}

    void Set() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            set_ = true;
        }
        changed_.notify_all();
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = false;
    }
    // True when the event is (or becomes) set within `ms` milliseconds.
    [[nodiscard]] bool WaitFor(uint32_t ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return set_; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool set_;
};

}  // namespace nota
