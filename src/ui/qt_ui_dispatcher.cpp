/*
 * Runs a call on the thread that owns context_ and waits for it, posting it as a blocking queued
 * call when the caller is another thread. An exception thrown by the call is caught on that thread
 * and rethrown in the caller.
 */
#include "ui/qt_ui_dispatcher.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace nota {

TQtUiDispatcher::TQtUiDispatcher() : context_(std::make_unique<QObject>()) {}

TQtUiDispatcher::~TQtUiDispatcher() = default;

void TQtUiDispatcher::RunOnUiThreadAndWait(const std::function<void()>& call) {
    // A blocking queued call into our own thread would wait for itself.
    if (QThread::currentThread() == context_->thread()) {
        call();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        context_.get(),
        [&] {
            try {
                call();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
}

}  // namespace nota
