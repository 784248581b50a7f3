// The Qt binding of IUiDispatcher: a blocking queued call into the thread
// that created the dispatcher (the GUI thread).
#pragma once

#include <memory>

#include "core/ui_dispatcher.h"

class QObject;

namespace nota {

class TQtUiDispatcher : public IUiDispatcher {
public:
    // Create on the GUI thread, after the QApplication.
    TQtUiDispatcher();
    ~TQtUiDispatcher() override;

    void RunOnUiThreadAndWait(const std::function<void()>& call) override;

private:
    std::unique_ptr<QObject> context_;
};

}  // namespace nota
