#include "ui/qt_detail_timer.h"

#include <QObject>
#include <QTimer>

namespace nota {

TQtDetailTimer::TQtDetailTimer() : timer_(std::make_unique<QTimer>()) {
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        // A copy: the call may start this timer again or stop it.
        const std::function<void()> fire = fire_;
        if (fire) fire();
    });
}

TQtDetailTimer::~TQtDetailTimer() = default;

void TQtDetailTimer::Start(int milliseconds, std::function<void()> fire) {
    fire_ = std::move(fire);
    timer_->start(milliseconds);
}

void TQtDetailTimer::Stop() { timer_->stop(); }

bool TQtDetailTimer::Pending() const { return timer_->isActive(); }

}  // namespace nota
