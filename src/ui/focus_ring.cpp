#include "ui/focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace nota {

TFocusRing::TFocusRing(QWidget* window, QColor colour, int width)
    : QWidget(window),
      window_(window),
      colour_(colour),
      width_(width) {
    setObjectName("FocusRing");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Follow(now); });
    Follow(QApplication::focusWidget());
}

void TFocusRing::Follow(QWidget* focused) {
    if (target_) target_->removeEventFilter(this);
    target_ = nullptr;
    if (!focused || focused == window_ || focused->window() != window_) {
        hide();
        return;
    }
    target_ = focused;
    // A control that moves, resizes or hides takes the ring with it.
    target_->installEventFilter(this);
    Place();
}

void TFocusRing::Place() {
    if (!target_ || !target_->isVisible()) {
        hide();
        return;
    }
    setGeometry(QRect(target_->mapTo(window_, QPoint(0, 0)), target_->size()));
    raise();
    show();
    update();
}

bool TFocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide: Place(); break;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFocusRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    const QRect r = rect();
    // Four bars inside the control's edge: nothing of the ring is cut off
    // at the window's border, and the middle stays the control's own.
    p.drawRect(0, 0, r.width(), width_);
    p.drawRect(0, r.height() - width_, r.width(), width_);
    p.drawRect(0, 0, width_, r.height());
    p.drawRect(r.width() - width_, 0, width_, r.height());
}

}  // namespace nota
