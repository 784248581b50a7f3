/*
 * Turns a control's drawing calls, given as doubles in tenths of a millimetre, into rounded
 * integer draw operations appended to the store's current page, and lets the band being printed
 * grow within its page limit. Each drawing method fills one TRptDrawOp and hands it to Page(),
 * which starts a page when none is current. GrowBand relies on the band state that BeginBand and
 * SetBandSpan set beforehand.
 */
#include "report/print_context.h"

#include <cmath>

namespace nota {

namespace {
// lround rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int32_t R(double v) { return static_cast<int32_t>(std::lround(v)); }
}  // namespace

TRptStoredPage& TRptPrintContext::Page() {
    // Drawing before the first page (a band printed with no page started
    // cannot happen: the first band always starts page 1) still lands somewhere.
    if (store_.Current() == nullptr) return store_.BeginPage();
    return *store_.Current();
}

void TRptPrintContext::FillRect(double x, double y, double w, double h, TColor color) {
    TRptDrawOp op;
    op.Kind = TRptOpKind::FillRect;
    // Width comes from the rounded edges, not R(w), so touching boxes meet without a gap. For x =
    // 1.4 and w = 1.4, R(2.8) − R(1.4) = 2, whereas R(1.4) alone would be 1.
    op.X = R(x), op.Y = R(y), op.W = R(x + w) - R(x), op.H = R(y + h) - R(y);
    op.Color = color;
    Page().Add(op);
}

void TRptPrintContext::Text(double x, double y, double w, double h, TRptTextAlign align, const TRptFont& font,
                            std::string_view text) {
    // Empty text records no operation at all.
    if (text.empty()) return;
    TRptDrawOp op;
    op.Kind = TRptOpKind::Text;
    op.Align = align;
    op.X = R(x), op.Y = R(y), op.W = R(x + w) - R(x), op.H = R(y + h) - R(y);
    // The op keeps an index into the store's font table, not the font itself.
    op.Font = store_.FontIndex(font);
    op.Color = font.Color;
    Page().AddText(op, text);
}

void TRptPrintContext::Shape(TRptOpKind kind, double x, double y, double w, double h, const TRptPen& pen,
                             const TRptBrush& brush, double round) {
    TRptDrawOp op;
    op.Kind = kind;
    op.X = R(x), op.Y = R(y), op.W = R(x + w) - R(x), op.H = R(y + h) - R(y);
    op.PenColor = pen.Color;
    op.PenWidth = static_cast<int16_t>(pen.Width);
    op.PenStyle = pen.Style;
    op.Color = brush.Color;
    op.BrushStyle = brush.Style;
    op.Round = R(round);
    Page().Add(op);
}

void TRptPrintContext::Line(double x1, double y1, double x2, double y2, const TRptPen& pen) {
    TRptDrawOp op;
    op.Kind = TRptOpKind::Line;
    // A line keeps its far end as W/H deltas, which may be negative.
    op.X = R(x1), op.Y = R(y1), op.W = R(x2) - R(x1), op.H = R(y2) - R(y1);
    op.PenColor = pen.Color;
    op.PenWidth = static_cast<int16_t>(pen.Width);
    op.PenStyle = pen.Style;
    Page().Add(op);
}

bool TRptPrintContext::GrowBand(double height) {
    // A band never shrinks.
    if (height <= bandHeight_) return true;
    // Half a unit of slack absorbs rounding: top 100, height 50.3 and limit 150 give 150.3 ≤
    // 150.5, so the growth is accepted.
    if (bandTop_ + height > bandLimit_ + 0.5) return false;
    // Only the new strip, from the old bottom to the new one, is filled.
    if (bandFill_) FillRect(bandX_, bandTop_ + bandHeight_, bandW_, height - bandHeight_, bandColor_);
    bandHeight_ = height;
    return true;
}

}  // namespace nota
