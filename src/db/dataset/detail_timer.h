// A one-shot timer that fires on the user-interface thread: a detail dataset
// with a DetailDelay waits on one for a pause in its master's changes before
// it reads its rows again. The database layer sees only this interface; the
// Qt binding lives in the ui folder, tests fire a manual one themselves.
#pragma once

#include <functional>
#include <memory>

namespace nota {

class IDetailTimer {
public:
    virtual ~IDetailTimer() = default;
    // Runs `fire` once, `milliseconds` from now, on the user-interface
    // thread. A second Start before that replaces the first.
    virtual void Start(int milliseconds, std::function<void()> fire) = 0;
    // Forgets a pending `fire`.
    virtual void Stop() = 0;
    virtual bool Pending() const = 0;
};

class IDetailTimerFactory {
public:
    virtual ~IDetailTimerFactory() = default;
    virtual std::unique_ptr<IDetailTimer> CreateTimer() = 0;
};

// The process-wide factory, installed by the application next to its event
// loop. Without one there is no loop to wait in, and a delayed refresh
// happens at once. Process-wide because the datasets know nothing of the
// toolkit's event loop, and a process has one.
IDetailTimerFactory* DetailTimerFactory();
void SetDetailTimerFactory(IDetailTimerFactory* factory);

}  // namespace nota
