// The modal window shown while a notice is delivered in the window's own
// thread (the deletion's): what the delivery is doing and, while it can
// still be stopped, "Cancelar". The delivery pumps the program's events
// through the mail component's waiting hook, so the windows repaint and
// this one answers; being modal, it keeps every other control out of reach
// until the delivery ends.
#pragma once

#include <memory>

#include "core/text.h"
#include "mail/mail_sender.h"

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace nota {

class TNoticeProgress {
public:
    // Shown at once, over `parent`. `stoppable`: "Cancelar" asks the
    // component to stop; otherwise the window only shows the stage.
    TNoticeProgress(QWidget* parent, TMailSender& sending, const AnsiString& title, bool stoppable);
    ~TNoticeProgress();
    TNoticeProgress(const TNoticeProgress&) = delete;
    TNoticeProgress& operator=(const TNoticeProgress&) = delete;

    // The stage the component reports, in the operator's words.
    void Stage(TMailStatus status);

    QDialog& Dialog() { return *dialog_; }
    QLabel& StageLabel() { return *stage_; }
    QPushButton& CancelButton() { return *cancel_; }

private:
    // "Cancelar", Esc or the window's close button.
    void CancelAsked();

    TMailSender& sending_;
    std::unique_ptr<QDialog> dialog_;
    QLabel* stage_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool cancelAsked_ = false;
};

// The text of each stage; empty for a status that changes nothing shown.
AnsiString NoticeStageText(TMailStatus status, const AnsiString& host);

}  // namespace nota
