// Monotonic millisecond tick counter for time-outs and boundaries.
#pragma once

#include <chrono>
#include <cstdint>

namespace nota {

inline uint32_t GetTickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Milliseconds from `start` to now, correct across the 49.7-day wrap.
inline uint32_t TicksSince(uint32_t start) { return GetTickCount() - start; }

}  // namespace nota
