#include "mail/mime/mime_boundary.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "core/clock.h"

namespace nota {

std::string MakeBoundary() {
    const uint32_t first = GetTickCount();
    uint32_t tick = first;
    while (tick == first) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tick = GetTickCount();
    }
    // A generator of our own, seeded from the clock at each call, keeps the
    // boundary free of shared state between the mail worker and other threads.
    std::mt19937 random(static_cast<uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    const uint32_t r = std::uniform_int_distribution<uint32_t>(0, 2147483646)(random);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X_%08X_Message_boundary", static_cast<unsigned>(tick), static_cast<unsigned>(r));
    return buf;
}

}  // namespace nota
