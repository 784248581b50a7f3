// What a printing control may do on the page being recorded: draw, measure
// text, and ask its band for more height. One context lives for one
// generation of a report.
#pragma once

#include <string_view>

#include "report/fonts.h"
#include "report/page_store.h"

namespace nota {

class TBandReport;

class TRptPrintContext {
public:
    TRptPrintContext(TBandReport& report, TRptPageStore& store) : report_(report), store_(store) {}

    TBandReport& Report() { return report_; }
    TRptTextMeasure& Measure() { return measure_; }
    TRptPageStore& Store() { return store_; }

    // Drawing on the current page, in tenths of a millimetre (rounded).
    void FillRect(double x, double y, double w, double h, TColor color);
    void Text(double x, double y, double w, double h, TRptTextAlign align, const TRptFont& font, std::string_view text);
    void Shape(TRptOpKind kind, double x, double y, double w, double h, const TRptPen& pen, const TRptBrush& brush,
               double round = 0);
    void Line(double x1, double y1, double x2, double y2, const TRptPen& pen);

    // The band printing now: its top on the page, its height so far
    // (including growth) and its colour for new strips.
    double BandTop() const { return bandTop_; }
    double BandHeight() const { return bandHeight_; }
    // Grows the band to `height` when the page has room for it; fills the
    // new strip with the band's colour. False when it would pass the page's
    // usable bottom.
    bool GrowBand(double height);

    // Set by the report as it prints a band.
    void BeginBand(double top, double height, double limit, bool fill, TColor color) {
        bandTop_ = top, bandHeight_ = height, bandLimit_ = limit, bandFill_ = fill, bandColor_ = color;
        bandX_ = 0, bandW_ = 0;
    }
    void SetBandSpan(double x, double w) { bandX_ = x, bandW_ = w; }

private:
    TRptStoredPage& Page();
    TBandReport& report_;
    TRptPageStore& store_;
    TRptTextMeasure measure_;
    double bandTop_ = 0, bandHeight_ = 0, bandLimit_ = 0, bandX_ = 0, bandW_ = 0;
    bool bandFill_ = false;
    TColor bandColor_ = clWhite;
};

}  // namespace nota
