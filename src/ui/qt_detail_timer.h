// The Qt binding of the detail timer: a single-shot QTimer on the thread
// that creates it (the GUI thread), so a detail dataset's delayed refresh
// runs from the event loop like any other timer message.
#pragma once

#include <memory>

#include "db/dataset/detail_timer.h"

class QTimer;

namespace nota {

class TQtDetailTimer : public IDetailTimer {
public:
    TQtDetailTimer();
    ~TQtDetailTimer() override;

    void Start(int milliseconds, std::function<void()> fire) override;
    void Stop() override;
    bool Pending() const override;

private:
    std::unique_ptr<QTimer> timer_;
    std::function<void()> fire_;
};

// Install with SetDetailTimerFactory once the QApplication exists.
class TQtDetailTimerFactory : public IDetailTimerFactory {
public:
    std::unique_ptr<IDetailTimer> CreateTimer() override { return std::make_unique<TQtDetailTimer>(); }
};

}  // namespace nota
