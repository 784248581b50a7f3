// A ring drawn around whichever control of one window has the keyboard
// focus. The window's grids, log box and buttons sit on white and on dark
// blue bars, where the style's own focus marks are faint or absent; an
// operator working from the keyboard must see at a glance where the next
// key goes. The ring is a child of the window laid over the focused
// control, transparent to the mouse, and never takes the focus itself.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace nota {

class TFocusRing : public QWidget {
public:
    explicit TFocusRing(QWidget* window, QColor colour = QColor(0xFF, 0x99, 0x00), int width = 2);

    // The control the ring is around; null while the focus is elsewhere.
    QWidget* Target() const { return target_; }
    QColor Colour() const { return colour_; }
    int Width() const { return width_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow(QWidget* focused);
    void Place();

    QWidget* window_;
    QColor colour_;
    int width_;
    QPointer<QWidget> target_;
};

}  // namespace nota
