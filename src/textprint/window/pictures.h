// The small pictures of the text print windows, drawn here so no image files
// need shipping: the preview's button glyphs, the setup dialog's printer
// icon and the progress dialog's three animation strips (six 35 x 34 frames
// side by side).
#pragma once

#include <QIcon>
#include <QPixmap>

namespace nota {

enum class TPreviewGlyph {
    Zoom100,
    FitWidth,
    WholePage,
    First,
    Previous,
    GoTo,
    Next,
    Last,
    Setup,
    Print,
    Save,
    Open,
    Close
};

QIcon PreviewGlyph(TPreviewGlyph glyph);
QPixmap PrinterIcon();  // 23 x 23

enum class TAnimation { Reading, Printing, Writing };
QPixmap AnimationStrip(TAnimation animation);  // 210 x 34

}  // namespace nota
