/*
 * Draws the text print windows' small pictures with QPainter onto transparent pixmaps. Shared
 * shape helpers (page, printer, disk, folder, magnifier, arrow) work in pixel coordinates and draw
 * with whatever pen and brush they set or find on the painter. PreviewGlyph fills a 16 x 16 icon,
 * PrinterIcon a 23 x 23 pixmap, and AnimationStrip repeats a scene six times, 35 pixels apart,
 * across a 210 x 34 strip.
 */
#include "textprint/window/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace nota {

namespace {

const QColor kInk(40, 40, 40);
const QColor kBlue(30, 90, 170);
const QColor kPaper(255, 255, 255);
const QColor kGreen(30, 130, 60);

// Filled triangle inside the box x, y, w, h, drawn with the painter's current pen and brush. The
// tip sits at mid-height on the right edge when right is true, otherwise on the left. Example: (4,
// 3, 8, 10, true) gives (4,3), (12,8), (4,13).
void Triangle(QPainter& p, double x, double y, double w, double h, bool right) {
    QPolygonF t;
    if (right)
        t << QPointF(x, y) << QPointF(x + w, y + h / 2) << QPointF(x, y + h);
    else
        t << QPointF(x + w, y) << QPointF(x, y + h / 2) << QPointF(x + w, y + h);
    p.drawPolygon(t);
}

// Leaves a grey pen and the paper brush on the painter, so callers that draw arrows afterwards
// must set their own pen and brush.
void Page(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // Ruled lines every 2.5 pixels, inset 2 pixels on each side. For QRectF(3,1,10,14), bottom()
    // is 15, so lines fall at y 4, 6.5, 9 and 11.5.
    for (double y = r.top() + 3; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// The paper on top, the grey body, then the output sheet, which is drawn last so it overlaps the
// body. paperOut lengthens only the output sheet downward.
void Printer(QPainter& p, const QRectF& r, double paperOut) {
    // paper coming out, body, tray
    const double w = r.width(), h = r.height();
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(r.left() + w * 0.25, r.top(), w * 0.5, h * 0.35));
    p.setBrush(QColor(120, 120, 130));
    p.drawRoundedRect(QRectF(r.left(), r.top() + h * 0.3, w, h * 0.4), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(r.left() + w * 0.2, r.top() + h * 0.6, w * 0.6, h * 0.15 + paperOut));
    p.setPen(QPen(kGreen, 1));
    // A single green dot on the body as the ready light.
    p.drawPoint(QPointF(r.right() - w * 0.12, r.top() + h * 0.42));
}

// Blue body, a white label over the top 40 percent, and a grey shutter over the bottom 38 percent.
void Disk(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(kBlue);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(r.left() + r.width() * 0.2, r.top(), r.width() * 0.6, r.height() * 0.4));
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.62, r.width() * 0.5, r.height() * 0.38));
}

// The tab over the left 40 percent stands 2 pixels higher than the rest of the folder's top edge.
void Folder(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(230, 190, 80));
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + 2);
    path.lineTo(r.left() + r.width() * 0.4, r.top() + 2);
    path.lineTo(r.left() + r.width() * 0.5, r.top() + 4);
    path.lineTo(r.right(), r.top() + 4);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    p.drawPath(path);
}

// Coordinates are fixed for the 16 x 16 glyph: a 10-pixel lens, a handle towards the lower right,
// and the label in a 6-pixel bold font centred in the lens.
void Magnifier(QPainter& p, const QString& label) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(2, 2, 10, 10));
    p.drawLine(QPointF(11, 11), QPointF(15, 15));
    QFont f = p.font();
    f.setPixelSize(6);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(2, 2, 10, 10), Qt::AlignCenter, label);
}

// Filled with transparency so only the drawn shapes cover the button behind the icon.
QPixmap Blank(int w, int h) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

}  // namespace

QIcon PreviewGlyph(TPreviewGlyph glyph) {
    QPixmap pm = Blank(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The default blue brush with no pen is what the First, Previous, Next and Last arrows and
    // bars are drawn with.
    p.setBrush(kBlue);
    p.setPen(Qt::NoPen);
    switch (glyph) {
        case TPreviewGlyph::Zoom100: Magnifier(p, "1:1"); break;
        case TPreviewGlyph::FitWidth:
            Page(p, QRectF(4, 2, 8, 12));
            // Page left a grey pen and a white brush behind, so the arrows reset them.
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            Triangle(p, 0, 5, 3, 6, false);
            Triangle(p, 13, 5, 3, 6, true);
            break;
        case TPreviewGlyph::WholePage: Page(p, QRectF(3, 1, 10, 14)); break;
        case TPreviewGlyph::First:
            p.drawRect(QRectF(3, 3, 2, 10));
            Triangle(p, 5, 3, 8, 10, false);
            break;
        case TPreviewGlyph::Previous: Triangle(p, 4, 3, 8, 10, false); break;
        case TPreviewGlyph::GoTo: {
            Page(p, QRectF(1, 1, 9, 12));
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            Triangle(p, 9, 7, 6, 8, true);
            break;
        }
        case TPreviewGlyph::Next: Triangle(p, 4, 3, 8, 10, true); break;
        case TPreviewGlyph::Last:
            Triangle(p, 3, 3, 8, 10, true);
            p.drawRect(QRectF(11, 3, 2, 10));
            break;
        case TPreviewGlyph::Setup: {
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(160, 160, 170));
            // Eight teeth turned 45 degrees apart about the centre (8,8); the wheel and a
            // paper-coloured hole are drawn over their inner ends.
            for (int i = 0; i < 8; ++i) {
                p.save();
                p.translate(8, 8);
                p.rotate(45.0 * i);
                p.drawRect(QRectF(-1.5, -7, 3, 4));
                p.restore();
            }
            p.drawEllipse(QRectF(3, 3, 10, 10));
            p.setBrush(kPaper);
            p.drawEllipse(QRectF(6, 6, 4, 4));
            break;
        }
        case TPreviewGlyph::Print: Printer(p, QRectF(1, 2, 14, 12), 0); break;
        case TPreviewGlyph::Save: Disk(p, QRectF(2, 2, 12, 12)); break;
        case TPreviewGlyph::Open: Folder(p, QRectF(1, 2, 14, 11)); break;
        case TPreviewGlyph::Close:
            p.setPen(QPen(QColor(180, 40, 40), 2));
            p.drawLine(QPointF(4, 4), QPointF(12, 12));
            p.drawLine(QPointF(12, 4), QPointF(4, 12));
            break;
    }
    return QIcon(pm);
}

QPixmap PrinterIcon() {
    QPixmap pm = Blank(23, 23);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    Printer(p, QRectF(1, 2, 21, 18), 0);
    return pm;
}

QPixmap AnimationStrip(TAnimation animation) {
    QPixmap pm = Blank(210, 34);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // save and restore around each frame keep the 35-pixel shift from adding up: frame 5 starts at
    // x 175, and 6 x 35 = 210 is the strip width.
    for (int frame = 0; frame < 6; ++frame) {
        p.save();
        p.translate(35.0 * frame, 0);
        switch (animation) {
            case TAnimation::Printing: {
                // the sheet comes further out of the printer frame by frame
                Printer(p, QRectF(3, 4, 29, 22), frame * 1.2);
                break;
            }
            case TAnimation::Reading:
            case TAnimation::Writing: {
                // a sheet travels between the page and the disk
                const bool toDisk = animation == TAnimation::Writing;
                Disk(p, QRectF(toDisk ? 21 : 2, 14, 12, 12));
                Page(p, QRectF(toDisk ? 2 : 23, 6, 10, 14));
                double t = frame / 5.0;
                // t runs 0, 0.2 … 1 over the six frames. When writing, the arrow centre moves from
                // x 8 to 22 and points right; when reading, it moves from 22 to 8 and points left.
                double x = toDisk ? 8 + 14 * t : 22 - 14 * t;
                p.setPen(Qt::NoPen);
                p.setBrush(kGreen);
                Triangle(p, x - 3, 24, 6, 6, toDisk);
                break;
            }
        }
        p.restore();
    }
    return pm;
}

}  // namespace nota
