// The page canvas on a QPainter: the preview's page picture, a printer page
// or a PDF page. Texts stay text (selectable in a PDF), each run drawn in
// the fixed-pitch face and stretched to the rectangle the engine gives.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "textprint/page_canvas.h"

class QPainter;

namespace nota {

// The one fixed-pitch face text pages are drawn in: Debian's metric twin of
// the face the page layout was designed for (fonts-liberation).
inline const char* kFixedPitchFamily = "Liberation Mono";

// The dialogs were laid out for an 8-point sans face of fixed pixel
// positions; Debian's metric twin of Arial at 11 pixels fits them (the wider
// DejaVu Sans clips the longer captions).
QFont DialogFont();

QColor ToQColor(TColor color);

class TQtPageCanvas : public TPageCanvas {
public:
    explicit TQtPageCanvas(QPainter& painter);
    void FillRect(const TRectF& r, TColor color) override;
    void FrameRect(const TRectF& r, TColor color, TPenStyle style) override;
    void Line(double x1, double y1, double x2, double y2, TColor color, TPenStyle style) override;
    void Ellipse(const TRectF& r, TColor pen, TColor brush) override;
    void StretchText(const TRectF& r, std::string_view text, int style, TColor textColor, TColor background) override;
    void ClipTo(const TRectF& r) override;

private:
    QPainter& p_;
};

}  // namespace nota
