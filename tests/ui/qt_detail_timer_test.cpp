/*
 * Checks the Qt-backed timer made by TQtDetailTimerFactory: callbacks run once and only from the
 * event loop, a new Start replaces the pending wait, Stop cancels it, and a callback may start the
 * timer again. PumpUntil drives the loop in 5 ms slices until its condition holds or the limit
 * passes, so a broken timer fails instead of hanging.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "ui/qt_detail_timer.h"

namespace nota::test {
namespace {

// Pumps the Qt event loop until `done` returns true or `limitMs` pass.
template <class Done>
void PumpUntil(Done done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(QtDetailTimer, FiresOnceFromTheEventLoopAndARestartReplacesTheWait) {
    TQtDetailTimerFactory factory;
    auto timer = factory.CreateTimer();
    int first = 0, second = 0;
    timer->Start(5, [&] { ++first; });
    EXPECT_TRUE(timer->Pending());
    EXPECT_EQ(first, 0) << "not from Start itself";
    // This second Start comes before any event is pumped, so it replaces the first wait and the
    // first callback never runs.
    timer->Start(5, [&] { ++second; });
    PumpUntil([&] { return second > 0; }, 5000);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(timer->Pending());
    // Pumping 30 ms more shows that the timer does not fire a second time.
    PumpUntil([] { return false; }, 30);
    EXPECT_EQ(second, 1) << "one shot";
}

TEST(QtDetailTimer, StopForgetsTheCallAndTheCallMayStartItAgain) {
    TQtDetailTimerFactory factory;
    auto timer = factory.CreateTimer();
    int stopped = 0;
    timer->Start(1, [&] { ++stopped; });
    timer->Stop();
    EXPECT_FALSE(timer->Pending());
    PumpUntil([] { return false; }, 30);
    EXPECT_EQ(stopped, 0);

    int runs = 0;
    // The std::function refers to itself by reference so it can restart the timer from within its
    // own call. Runs 1 and 2 restart it and run 3 stops, giving exactly three.
    std::function<void()> again = [&] {
        if (++runs < 3) timer->Start(1, again);
    };
    timer->Start(1, again);
    PumpUntil([&] { return runs >= 3; }, 5000);
    EXPECT_EQ(runs, 3);
}

}  // namespace
}  // namespace nota::test
