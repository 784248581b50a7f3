/*
 * Lays out and draws the text and shape controls on the page being recorded through a
 * TRptPrintContext, taking text from a caption, a dataset field, an expression evaluator or report
 * state. For text, Print calls GetText, lets OnPrint replace it, splits it into lines with Layout,
 * then DrawLines draws them until the box or the page runs out. When DrawLines stops early, lines_
 * and nextLine_ keep the rest, and a later Continue resumes there with the same left and width.
 * AfterPrinted runs only once every line is out.
 */
#include "report/controls.h"

#include <algorithm>
#include <cmath>

#include "core/datetime.h"
#include "core/exceptions.h"
#include "core/numfmt.h"
#include "db/datasets.h"
#include "report/band_report.h"
#include "report/evaluator.h"
#include "report/print_context.h"

namespace nota {

// Points to tenths of a millimetre: one point is 254/72 tenths, so Width 1 gives lround(3.53) = 4.
int TRptFrame::Native() const { return static_cast<int>(std::lround(Width / 72.0 * 254.0)); }

// Each side is a filled strip inside the rectangle, so the strips overlap at the corners.
void DrawRptFrame(TRptPrintContext& ctx, const TRptFrame& frame, double x, double y, double w, double h) {
    if (!frame.Any()) return;
    double t = frame.Native();
    if (frame.DrawTop) ctx.FillRect(x, y, w, t, frame.Color);
    if (frame.DrawBottom) ctx.FillRect(x, y + h - t, w, t, frame.Color);
    if (frame.DrawLeft) ctx.FillRect(x, y, t, h, frame.Color);
    if (frame.DrawRight) ctx.FillRect(x + w - t, y, t, h, frame.Color);
}

TRptPrintable::TRptPrintable(TRptBand* band) : TComponentBase(band), band_(band) {}

TRptCustomLabel::TRptCustomLabel(TRptBand* band) : TRptPrintable(band) {
    if (band != nullptr && band->Report() != nullptr) Font = band->Report()->Font;
}

namespace {

// Splits at carriage returns after dropping every line feed.
std::vector<AnsiString> Paragraphs(const AnsiString& text) {
    // Starts with one empty paragraph, so empty text still gives one line. "a\r\nb" gives "a" and
    // "b", and a trailing "\r" adds an empty paragraph.
    std::vector<AnsiString> out(1);
    for (char c : text) {
        if (c == '\n') continue;
        if (c == '\r')
            out.emplace_back();
        else
            out.back().push_back(c);
    }
    return out;
}

// The longest start of `word` that fits `width`.
AnsiString FitChars(TRptTextMeasure& m, const TRptFont& font, const AnsiString& word, double width) {
    // Binary search on prefix length; mid rounds up so that lo = mid always advances. Example: for
    // "abcdef" where 3 chars fit, mid 3 fits, mid 5 and mid 4 fail, leaving "abc". If no character
    // fits, the result is empty.
    size_t lo = 0, hi = word.size();
    while (lo < hi) {
        size_t mid = (lo + hi + 1) / 2;
        if (m.TextWidth(font, std::string_view(word).substr(0, mid)) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return word.substr(0, lo);
}

}  // namespace

// Resetting nextLine_ here means each new Print starts from the first line.
void TRptCustomLabel::Layout(TRptPrintContext& ctx, const AnsiString& text) {
    lines_.clear();
    nextLine_ = 0;
    TRptTextMeasure& m = ctx.Measure();
    // Only the left and right frame strips reduce the width that text may use.
    double frameW = (Frame.DrawLeft ? Frame.Native() : 0) + (Frame.DrawRight ? Frame.Native() : 0);
    double avail = std::max(0.0, Width - frameW);
    for (const AnsiString& para : Paragraphs(text)) {
        // AutoSize keeps each paragraph whole on one line; Print then sizes the box to the widest
        // line.
        if (AutoSize) {
            lines_.push_back(para);
            continue;
        }
        if (!WordWrap) {
            lines_.push_back(m.TextWidth(Font, para) <= avail ? para : FitChars(m, Font, para, avail));
            continue;
        }
        // Words end just after a space or a hyphen.
        std::vector<AnsiString> words;
        AnsiString word;
        for (char c : para) {
            word.push_back(c);
            if (c == ' ' || c == '-') {
                words.push_back(std::move(word));
                word.clear();
            }
        }
        // Every paragraph yields at least one word, an empty one for an empty paragraph, so it
        // still produces a line.
        if (!word.empty() || words.empty()) words.push_back(std::move(word));
        // Trailing spaces come from words ending in a space. Trimming them keeps right and centre
        // alignment from counting them. The clear leaves line empty for reuse.
        auto close = [&](AnsiString& line) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines_.push_back(std::move(line));
            line.clear();
        };
        size_t before = lines_.size();
        AnsiString line;
        for (AnsiString& w : words) {
            if (!line.empty()) {
                AnsiString candidate = line + w;
                if (m.TextWidth(Font, candidate) <= avail) {
                    line = std::move(candidate);
                    continue;
                }
                close(line);
            }
            // A word wider than the whole box keeps what fits; the rest of it is dropped.
            line = m.TextWidth(Font, w) <= avail ? std::move(w) : FitChars(m, Font, w, avail);
        }
        // The size check gives an empty paragraph one empty line, keeping blank lines between
        // paragraphs.
        if (!line.empty() || lines_.size() == before) close(line);
    }
}

bool TRptCustomLabel::Print(TRptPrintContext& ctx, double bandX, double bandY) {
    AnsiString text = GetText(ctx);
    if (OnPrint) OnPrint(*this, text);
    Layout(ctx, text);
    TRptTextMeasure& m = ctx.Measure();
    double lineH = m.LineHeight(Font);
    printedLeft_ = Left;
    printedWidth_ = Width;
    printedHeight_ = Height;
    if (AutoSize) {
        double widest = 0;
        for (const AnsiString& l : lines_) widest = std::max(widest, m.TextWidth(Font, l));
        if (Frame.DrawLeft) widest += Frame.Native();
        if (Frame.DrawRight) widest += Frame.Native();
        // Right alignment keeps the right edge at Left + Width. Example: Left 100, Width 500,
        // widest 200 gives 400 when right-aligned and 250 when centred.
        if (Alignment == taRightJustify)
            printedLeft_ = Left + Width - widest;
        else if (Alignment == taCenter)
            printedLeft_ = Left + (Width - widest) / 2;
        printedWidth_ = widest;
        // The height never drops below the design height, and it is at least one line plus one
        // tenth.
        printedHeight_ = std::max(Height, lineH + 1);
    }
    if (!Transparent) ctx.FillRect(bandX + printedLeft_, bandY + Top, printedWidth_, printedHeight_, Color);
    bool done = DrawLines(ctx, bandX, bandY);
    if (done) AfterPrinted();
    return done;
}

// On the next page the box starts again at the design height. Left and width keep the values Print
// chose, and drawing resumes at nextLine_.
bool TRptCustomLabel::Continue(TRptPrintContext& ctx, double bandX, double bandY) {
    printedHeight_ = Height;
    if (!Transparent) ctx.FillRect(bandX + printedLeft_, bandY + Top, printedWidth_, printedHeight_, Color);
    bool done = DrawLines(ctx, bandX, bandY);
    if (done) AfterPrinted();
    return done;
}

bool TRptCustomLabel::DrawLines(TRptPrintContext& ctx, double bandX, double bandY) {
    double lineH = ctx.Measure().LineHeight(Font);
    double x = bandX + printedLeft_ + (Frame.DrawLeft ? Frame.Native() : 0);
    double w = printedWidth_ - (Frame.DrawLeft ? Frame.Native() : 0) - (Frame.DrawRight ? Frame.Native() : 0);
    double top = bandY + Top;
    double y = top + (Frame.DrawTop ? Frame.Native() : 0);
    TRptTextAlign align = Alignment == taRightJustify ? TRptTextAlign::Right
                          : Alignment == taCenter     ? TRptTextAlign::Center
                                                      : TRptTextAlign::Left;
    bool finished = true;
    while (nextLine_ < lines_.size()) {
        // The 0.01 tolerance keeps rounding from pushing out a line that exactly fits.
        if (y + lineH > top + printedHeight_ + 0.01) {
            if (!AutoStretch) {
                // Without AutoStretch, the box clips the text, and the control still counts as
                // finished.
                nextLine_ = lines_.size();  // lines beyond the box are not printed
                break;
            }
            // needed runs from the control's top to the bottom of this line. GrowBand gets it
            // band-relative; on false the page is full and nextLine_ is kept for Continue.
            double needed = (y + lineH) - top;
            if (!ctx.GrowBand(Top + needed)) {
                finished = false;
                break;
            }
            double old = printedHeight_;
            printedHeight_ = needed;
            // Only the strip added by this growth is filled, so text already drawn is not covered.
            if (!Transparent) ctx.FillRect(bandX + printedLeft_, top + old, printedWidth_, needed - old, Color);
        }
        ctx.Text(x, y, w, lineH, align, Font, lines_[nextLine_]);
        ++nextLine_;
        y += lineH;
    }
    // The frame is drawn last, around the box as it finally grew on this page.
    DrawRptFrame(ctx, Frame, bandX + printedLeft_, top, printedWidth_, printedHeight_);
    return finished;
}

void TRptDBText::Prepare(TBandReport&) {
    field_ = nullptr;
    // The field is looked up once per generation; it stays null when there is no dataset or the
    // name is not found, and GetText then returns empty text.
    if (DataSet != nullptr) field_ = DataSet->FindField(DataField);
}

AnsiString TRptDBText::GetText(TRptPrintContext&) {
    if (field_ == nullptr) return "";
    try {
        // With no active, non-empty dataset the text is empty, and any Exception while reading the
        // field also gives empty text.
        if (field_->DataSet() == nullptr || !field_->DataSet()->Active() || field_->DataSet()->IsEmpty()) return "";
        TFieldType t = field_->DataType();
        if (IsBlobType(t)) return field_->AsString();
        // The Mask applies only to non-string fields. Null values print empty, numbers go through
        // FormatFloat, date-times go through FormatDateTime, and the rest use DisplayText.
        if (Mask.empty() || IsStringType(t)) return field_->DisplayText();
        if (field_->IsNull()) return "";
        if (IsIntegerType(t) || t == TFieldType::ftFloat || t == TFieldType::ftCurrency)
            return FormatFloat(Mask, field_->AsFloat());
        if (IsDateTimeType(t)) return FormatDateTime(Mask, field_->AsDateTime());
        return field_->DisplayText();
    } catch (const Exception&) {
        return "";
    }
}

TRptExpr::TRptExpr(TRptBand* band) : TRptCustomLabel(band), evaluator_(std::make_unique<TRptEvaluator>()) {}
TRptExpr::~TRptExpr() = default;

void TRptExpr::Prepare(TBandReport& report) {
    evaluator_->SetDataSets(report.ExpressionDataSets());
    evaluator_->SetEnvironment(&report.Functions);
    evaluator_->Prepare(Expression);
    // Registers for Aggregate calls when Master is this report, or when Master is unset and the
    // expression has an aggregate. The Reset afterwards starts every generation from a reset
    // state.
    if (Master == &report || (Master == nullptr && evaluator_->HasAggregate())) report.RegisterAggregate(this);
    evaluator_->Reset();
}

void TRptExpr::Unprepare() { evaluator_->Unprepare(); }

void TRptExpr::Aggregate() { evaluator_->Aggregate(); }

void TRptExpr::Reset() { evaluator_->Reset(); }

AnsiString TRptExpr::GetText(TRptPrintContext&) {
    TRptResult v = evaluator_->Value();
    switch (v.Kind) {
        case TRptResultKind::Integer: return FormatFloat(Mask, v.IntValue);
        case TRptResultKind::Floating: {
            // "%m" in the mask is replaced by the value grouped with two decimals, and the rest of
            // the mask is kept as it stands. Example: "Total %m" with 1234.5 gives "Total
            // 1,234.50" under comma grouping.
            size_t at = Mask.find("%m");
            if (at != std::string::npos) {
                // The money format of this locale: grouped, two decimals.
                std::string out = Mask;
                out.replace(at, 2, FormatFloat("#,##0.00", v.FloatValue));
                return out;
            }
            return FormatFloat(Mask, v.FloatValue);
        }
        case TRptResultKind::Boolean: return v.BoolValue ? "True" : "False";
        default: return v.StrValue;
    }
}

void TRptExpr::AfterPrinted() {
    // Called only after the last line is drawn, so a text continued onto a later page resets only
    // once it is complete.
    if (ResetAfterPrint) evaluator_->Reset();
}

// Every case puts Text before its value.
AnsiString TRptSysData::GetText(TRptPrintContext& ctx) {
    TBandReport& r = ctx.Report();
    TDateTime now = Now();
    switch (Data) {
        case sdTime: return Text + FormatDateTime("hh:nn", now);
        case sdDate: return Text + DateToStr(now);
        case sdDateTime: return Text + DateTimeToStr(now);
        case sdPageNumber: return Text + IntToStr(r.PageNumber());
        case sdReportTitle: return Text + r.ReportTitle;
        case sdDetailCount: return Text + IntToStr(r.RecordCount());
        case sdDetailNo: return Text + IntToStr(r.DetailNo());
    }
    return Text;
}

TRptShape::TRptShape(TRptBand* band) : TRptPrintable(band) {
    // 65 x 65 pixels of a 96 dpi screen.
    Width = Height = 172;
}

bool TRptShape::Print(TRptPrintContext& ctx, double bandX, double bandY) {
    // VertAdjust moves the shape down without changing its size. The frame is drawn around the
    // same shifted box.
    double x = bandX + Left, y = bandY + Top + VertAdjust, w = Width, h = Height;
    switch (Shape) {
        case shRectangle: ctx.Shape(TRptOpKind::Rectangle, x, y, w, h, Pen, Brush); break;
        case shCircle: ctx.Shape(TRptOpKind::Ellipse, x, y, w, h, Pen, Brush); break;
        case shRoundRect:
            // Corner size is the shorter side times 2 * RoundFactor; the default 172 x 172 box
            // with 0.1 gives 34.4.
            ctx.Shape(TRptOpKind::RoundRect, x, y, w, h, Pen, Brush, std::min(w, h) * RoundFactor * 2);
            break;
        // Single lines run through the middle of the box; the paired lines follow its edges.
        case shVertLine: ctx.Line(x + w / 2, y, x + w / 2, y + h, Pen); break;
        case shHorLine: ctx.Line(x, y + h / 2, x + w, y + h / 2, Pen); break;
        case shTopAndBottom:
            ctx.Line(x, y, x + w, y, Pen);
            ctx.Line(x, y + h, x + w, y + h, Pen);
            break;
        case shRightAndLeft:
            ctx.Line(x, y, x, y + h, Pen);
            ctx.Line(x + w, y, x + w, y + h, Pen);
            break;
    }
    DrawRptFrame(ctx, Frame, x, y, w, h);
    return true;
}

}  // namespace nota
