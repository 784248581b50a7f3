// Report fonts on this machine. Designs name Windows faces; these stand in
// for them, from Debian packages the install script adds:
//   Arial           -> Liberation Sans (fonts-liberation, metric-compatible)
//   Times New Roman -> Liberation Serif (fonts-liberation, metric-compatible)
//   Courier New     -> Liberation Mono (fonts-liberation, metric-compatible)
//   Tahoma          -> DejaVu Sans Condensed (fonts-dejavu-extra): no
//                      metric-compatible face is packaged; the condensed
//                      DejaVu is the nearest in width (the plain one runs
//                      about 10% wider and pushes headings into each other)
//   MS Sans Serif   -> DejaVu Sans Condensed, for the same reason
// Text is measured at 254 dots per inch, one dot per tenth of a millimetre,
// without hinting, so the layout is the same whatever it is replayed on.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "report/page_store.h"

class QFont;

namespace nota {

// The installed face that stands for a design's face name.
std::string ReportFontFamily(std::string_view designName);

// The Qt font for a report font on a device of `dpi` logical dots per inch
// whose painter works in tenths of a millimetre (scaled by dpi / 254).
QFont ReportQFont(const TRptFont& font, double dpi);

// Measures in tenths of a millimetre. Needs a QGuiApplication.
class TRptTextMeasure {
public:
    TRptTextMeasure();
    ~TRptTextMeasure();
    TRptTextMeasure(const TRptTextMeasure&) = delete;
    TRptTextMeasure& operator=(const TRptTextMeasure&) = delete;

    double TextWidth(const TRptFont& font, std::string_view ansiText);
    // The height of a line: the height of the letter W in the font.
    double LineHeight(const TRptFont& font);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace nota
