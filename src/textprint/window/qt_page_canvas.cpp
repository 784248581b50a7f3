#include "textprint/window/qt_page_canvas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include "core/text.h"
#include "ui/qt_text.h"

namespace nota {

namespace {

// Glyphs are shaped at a large size and scaled down, so the cell stays
// exactly 8 x 16 whatever the device's resolution and hinting.
constexpr int kShapeSize = 64;

QPen MakePen(TColor color, TPenStyle style) {
    QPen pen(ToQColor(color));
    pen.setWidthF(1.0);
    pen.setStyle(style == TPenStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
    return pen;
}

}  // namespace

QColor ToQColor(TColor color) {
    if ((color & 0xFF000000u) == 0xFF000000u) {
        // System colours: the button face is the only one the engine uses.
        return QColor(240, 240, 240);
    }
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

QFont DialogFont() {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    return f;
}

TQtPageCanvas::TQtPageCanvas(QPainter& painter) : p_(painter) {}

void TQtPageCanvas::FillRect(const TRectF& r, TColor color) {
    p_.fillRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top), ToQColor(color));
}

void TQtPageCanvas::FrameRect(const TRectF& r, TColor color, TPenStyle style) {
    p_.save();
    p_.setPen(MakePen(color, style));
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(QRectF(r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1));
    p_.restore();
}

// Lines cover the pixels from the first point up to, not including, the
// second, as the page layout's strokes assume: a stroke from (4,0) to (4,16)
// fills one 16-pixel cell and leaves the cell below untouched.
void TQtPageCanvas::Line(double x1, double y1, double x2, double y2, TColor color, TPenStyle style) {
    p_.save();
    QPen pen = MakePen(color, style);
    pen.setCapStyle(Qt::FlatCap);
    p_.setPen(pen);
    if (x1 == x2)
        p_.drawLine(QPointF(x1 + 0.5, y1), QPointF(x2 + 0.5, y2));
    else if (y1 == y2)
        p_.drawLine(QPointF(x1, y1 + 0.5), QPointF(x2, y2 + 0.5));
    else
        p_.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
    p_.restore();
}

void TQtPageCanvas::Ellipse(const TRectF& r, TColor pen, TColor brush) {
    p_.save();
    p_.setPen(MakePen(pen, TPenStyle::Solid));
    p_.setBrush(ToQColor(brush));
    p_.drawEllipse(QRectF(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
    p_.restore();
}

void TQtPageCanvas::StretchText(const TRectF& r, std::string_view text, int style, TColor textColor,
                                TColor background) {
    if (text.empty()) return;
    const double cells = static_cast<double>(text.size());
    const QRectF target(r.left, r.top, r.right - r.left, r.bottom - r.top);
    p_.fillRect(target, ToQColor(background));

    QFont font(QString::fromLatin1(kFixedPitchFamily));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(kShapeSize);
    font.setBold(style & 2);
    font.setItalic(style & 1);
    font.setUnderline(style & 4);
    QFontMetricsF fm(font);
    const double advance = fm.horizontalAdvance(QLatin1Char('M'));
    const double k = 8.0 / advance;  // shape size -> one 8-pixel cell

    p_.save();
    p_.translate(target.left(), target.top());
    p_.scale(target.width() / (8.0 * cells), target.height() / 16.0);
    p_.scale(k, k);
    p_.setFont(font);
    p_.setPen(ToQColor(textColor));
    // The 16-pixel cell holds the face's ascent and descent, centred.
    const double lineHeight = 16.0 / k;
    const double baseline = (lineHeight - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    p_.drawText(QPointF(0, baseline), ToQString(text));
    p_.restore();
}

void TQtPageCanvas::ClipTo(const TRectF& r) {
    p_.setClipRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top), Qt::IntersectClip);
}

}  // namespace nota
