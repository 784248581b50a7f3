// The surface a text page is drawn on: the preview window's page picture and
// the graphics printer's page are both one of these. Coordinates are the
// page picture's pixels (a character cell is 8 x 16); whoever owns the
// surface scales them to the screen or the paper. The engine draws through
// this interface only, so it needs no graphics library.
#pragma once

#include <functional>
#include <string_view>

#include "textprint/types.h"

namespace nota {

struct TRectF {
    double left, top, right, bottom;
};

enum class TPenStyle { Solid, Dotted };

class TPageCanvas {
public:
    virtual ~TPageCanvas() = default;
    virtual void FillRect(const TRectF& r, TColor color) = 0;
    virtual void FrameRect(const TRectF& r, TColor color, TPenStyle style) = 0;
    virtual void Line(double x1, double y1, double x2, double y2, TColor color, TPenStyle style) = 0;
    virtual void Ellipse(const TRectF& r, TColor pen, TColor brush) = 0;
    // Draws `text` (Windows-1252) in the fixed-pitch face, one 8 x 16 cell per
    // character, then stretches it to fill `r`. `background` is painted behind
    // it. `style` holds the stored style bits: 1 italic, 2 bold, 4 underline.
    virtual void StretchText(const TRectF& r, std::string_view text, int style, TColor textColor,
                             TColor background) = 0;
    // Nothing drawn after this call reaches outside `r`.
    virtual void ClipTo(const TRectF& r) = 0;
};

// What the graphics printer channel needs from a printer driver.
struct TGraphicsPageInfo {
    int pageWidth = 0, pageHeight = 0;  // device pixels, physical page
    int offsetX = 0, offsetY = 0;       // unprintable margin, device pixels
    int dpiX = 0, dpiY = 0;
};

class IGraphicsPrinter {
public:
    virtual ~IGraphicsPrinter() = default;
    // Starts a document on the selected printer; false (with ErrorText) when
    // the printer cannot be opened.
    virtual bool BeginDoc(TOrientacao orientation, const AnsiString& title) = 0;
    virtual TGraphicsPageInfo PageInfo() = 0;
    virtual bool NewPage() = 0;
    // Lets `draw` paint a page picture of pictureWidth x pictureHeight pixels,
    // stretched onto the device rectangle (x, y, width, height).
    virtual void DrawPicture(int x, int y, int width, int height, int pictureWidth, int pictureHeight,
                             const std::function<void(TPageCanvas&)>& draw) = 0;
    virtual bool EndDoc() = 0;
    virtual void Abort() = 0;
    virtual AnsiString ErrorText() const = 0;
};

}  // namespace nota
