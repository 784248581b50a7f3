/*
 * Checks the dispatchers that run calls on the UI thread for other threads. TQtUiDispatcher
 * delivers through the Qt event loop. TQueuedUiDispatcher leaves the pumping to its owner, through
 * WaitAndProcess. In both, the worker blocks until its call has run, and an exception thrown in
 * the call comes out in the worker. main creates the QCoreApplication these need before any test
 * runs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/ui_dispatcher.h"
#include "ui/qt_ui_dispatcher.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

// Pumps the Qt event loop until `done` or five seconds pass.
void PumpUntil(const std::atomic<bool>& done) {
    // The five-second limit turns a dispatcher that never delivers into a failure instead of a
    // hang.
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(QtUiDispatcher, RunsOnTheGuiThreadWhileTheWorkerWaits) {
    TQtUiDispatcher dispatcher;
    const QThread* gui = QThread::currentThread();
    std::vector<int> order;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            // `i` is captured by value, so each call records its own index in order.
            dispatcher.RunOnUiThreadAndWait([&, i] {
                EXPECT_EQ(QThread::currentThread(), gui);
                order.push_back(i);
            });
            // The call has run by the time RunOnUiThreadAndWait returns.
            EXPECT_EQ(order.size(), static_cast<size_t>(i + 1));
        }
        done = true;
    });
    // The GUI thread must pump before joining. Joining first would block the very thread that has
    // to run the worker's calls, and neither would ever finish.
    PumpUntil(done);
    worker.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(QtUiDispatcher, ExceptionsComeOutInTheWaitingThread) {
    TQtUiDispatcher dispatcher;
    std::atomic<bool> done{false};
    std::string caught;
    std::thread worker([&] {
        caught = ErrorOf<std::exception>(
            [&] { dispatcher.RunOnUiThreadAndWait([] { throw std::runtime_error("from the UI"); }); });
        done = true;
    });
    PumpUntil(done);
    worker.join();
    EXPECT_EQ(caught, "from the UI");
}

TEST(QtUiDispatcher, OnTheGuiThreadRunsAtOnce) {
    TQtUiDispatcher dispatcher;
    bool ran = false;
    // Called from the GUI thread itself, the call runs without any event pumping.
    dispatcher.RunOnUiThreadAndWait([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(QueuedUiDispatcher, TheOwnerPumpsTheCalls) {
    TQueuedUiDispatcher dispatcher;
    const auto owner = std::this_thread::get_id();
    std::atomic<int> returned{0};
    std::thread worker([&] {
        dispatcher.RunOnUiThreadAndWait([&] { EXPECT_EQ(std::this_thread::get_id(), owner); });
        ++returned;
        try {
            dispatcher.RunOnUiThreadAndWait([] { throw std::logic_error("x"); });
        } catch (const std::logic_error&) {
            ++returned;
        }
    });
    int ran = 0;
    // Each WaitAndProcess waits up to 10 ms and its result is added to `ran` until both calls have
    // run. The 500 rounds bound the whole wait at about five seconds.
    for (int i = 0; i < 500 && ran < 2; ++i) ran += dispatcher.WaitAndProcess(10);
    worker.join();
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(returned, 2);
}

}  // namespace
}  // namespace nota::test

int main(int argc, char** argv) {
    // Must exist before any dispatcher is used or events are processed.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
