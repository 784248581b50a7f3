/*
 * Draws every button picture in code. Picture makes a transparent square pixmap of the given size,
 * runs the drawing lambda on an antialiased painter and wraps the result in an icon. Magnifier
 * adds the lens and handle shared by both search pictures.
 */
#include "app/button_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace nota {
namespace {

template <class Draw>
QIcon Picture(int size, Draw draw) {
    QPixmap pm(size, size);
    // The transparent fill lets only what the lambda paints show over the button.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // The painter is ended before the pixmap goes into the icon, so the icon holds the finished
    // drawing.
    p.end();
    return QIcon(pm);
}

// The handle runs along the diagonal from 0.7r to 1.9r past the centre: with r 5 at (16,16) it
// goes from (19.5,19.5) to (25.5,25.5).
void Magnifier(QPainter& p, QPointF centre, qreal r) {
    p.setPen(QPen(QColor(60, 60, 60), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(200, 230, 255, 200));
    p.drawEllipse(centre, r, r);
    p.drawLine(centre + QPointF(r * 0.7, r * 0.7), centre + QPointF(r * 1.9, r * 1.9));
}

}  // namespace

QIcon SearchNumberPicture() {
    return Picture(20, [](QPainter& p) {
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(Qt::white);
        // Half-pixel coordinates put the one-pixel outline on pixel centres, so it stays sharp
        // under antialiasing.
        p.drawRect(QRectF(3.5, 2.5, 15, 20));
        p.setPen(QPen(QColor(0, 80, 159), 1.5));
        // Draws text rows at y 7, 11 and 15.
        for (int y = 7; y <= 17; y += 4) p.drawLine(QPointF(6, y), QPointF(16, y));
        Magnifier(p, {16, 16}, 5);
    });
}

QIcon SearchCustomerPicture() {
    return Picture(20, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 150, 60));
        p.drawEllipse(QPointF(10, 7), 4.5, 4.5);
        QPainterPath body;
        body.moveTo(2, 23);
        body.cubicTo(2, 13, 18, 13, 18, 23);
        body.closeSubpath();
        p.setBrush(QColor(0, 110, 60));
        p.drawPath(body);
        Magnifier(p, {17, 15}, 5);
    });
}

QIcon CancelSalePicture() {
    return Picture(18, [](QPainter& p) {
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1.5, 11, 15));
        p.setPen(QPen(QColor(200, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2, 15), QPointF(16, 3));
    });
}

QIcon PrintPicture() {
    return Picture(18, [](QPainter& p) {
        p.setPen(QPen(QColor(70, 70, 70), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 1.5, 7, 6));
        p.setBrush(QColor(150, 150, 150));
        p.drawRoundedRect(QRectF(1.5, 7.5, 15, 6), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 11.5, 7, 5));
    });
}

QIcon CancelPicture() {
    return Picture(18, [](QPainter& p) {
        p.setPen(QPen(QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(14, 14));
        p.drawLine(QPointF(14, 4), QPointF(4, 14));
    });
}

}  // namespace nota
