// The printable controls that sit on report bands: fixed text, a dataset
// field, an expression, system data and drawn shapes. Each prints itself at
// its band's origin when the band prints. Text controls wrap, size
// themselves or stretch downwards (and on to the next page) as their design
// says; a stretched control remembers the lines it still owes the next page.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/text.h"
#include "report/page_store.h"

namespace nota {

class TBandReport;
class TDataSet;
class TField;
class TRptBand;
class TRptEvaluator;
class TRptPrintContext;

// Lines along the edges of a band or control: solid strips of Color, Width
// points thick (at least one device dot), inside the rectangle.
struct TRptFrame {
    bool DrawTop = false, DrawBottom = false, DrawLeft = false, DrawRight = false;
    TColor Color = clBlack;
    double Width = 1;  // points
    TRptPenStyle Style = TRptPenStyle::Solid;
    bool Any() const { return DrawTop || DrawBottom || DrawLeft || DrawRight; }
    // Width in tenths of a millimetre, rounded.
    int Native() const;
};

// Draws the frame's lines around (x, y, w, h) on the page being recorded.
void DrawRptFrame(TRptPrintContext& ctx, const TRptFrame& frame, double x, double y, double w, double h);

class TRptPrintable : public TComponentBase {
public:
    explicit TRptPrintable(TRptBand* band);

    TRptBand* Band() const { return band_; }
    // Size.Values: height, left, top, width in tenths of a millimetre,
    // relative to the band's top-left corner.
    double Left = 0, Top = 0, Width = 650, Height = 650;
    bool Enabled = true;
    TRptFrame Frame;

    void SetBounds(double left, double top, double width, double height) {
        Left = left, Top = top, Width = width, Height = height;
    }

    virtual void Prepare(TBandReport& report) {}
    virtual void Unprepare() {}
    // Prints at the band's origin. Returns false while lines remain for the
    // next page (a stretched text reaching the page's end).
    virtual bool Print(TRptPrintContext& ctx, double bandX, double bandY) = 0;
    // Prints what a previous Print left for this page.
    virtual bool Continue(TRptPrintContext& ctx, double bandX, double bandY) { return true; }

private:
    TRptBand* band_;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// What the text controls share: layout and drawing of their text.
class TRptCustomLabel : public TRptPrintable {
public:
    explicit TRptCustomLabel(TRptBand* band);

    TAlignment Alignment = taLeftJustify;
    bool AlignToBand = false;
    bool AutoSize = false;
    bool AutoStretch = false;
    bool WordWrap = true;
    TColor Color = clWhite;
    bool Transparent = false;
    TRptFont Font;
    // May replace the text about to be printed.
    std::function<void(TRptCustomLabel& sender, AnsiString& text)> OnPrint;

    bool Print(TRptPrintContext& ctx, double bandX, double bandY) override;
    bool Continue(TRptPrintContext& ctx, double bandX, double bandY) override;

    // The lines the last Print laid out (for tests and the caller's checks).
    const std::vector<AnsiString>& Lines() const { return lines_; }
    // The box the last Print used, after AutoSize and growth, relative to the band.
    double PrintedLeft() const { return printedLeft_; }
    double PrintedWidth() const { return printedWidth_; }
    double PrintedHeight() const { return printedHeight_; }

protected:
    virtual AnsiString GetText(TRptPrintContext& ctx) = 0;
    virtual void AfterPrinted() {}

private:
    bool DrawLines(TRptPrintContext& ctx, double bandX, double bandY);
    void Layout(TRptPrintContext& ctx, const AnsiString& text);

    std::vector<AnsiString> lines_;
    size_t nextLine_ = 0;
    double printedLeft_ = 0, printedWidth_ = 0, printedHeight_ = 0;
};

class TRptLabel : public TRptCustomLabel {
public:
    using TRptCustomLabel::TRptCustomLabel;
    AnsiString Caption;

protected:
    AnsiString GetText(TRptPrintContext&) override { return Caption; }
};

class TRptDBText : public TRptCustomLabel {
public:
    using TRptCustomLabel::TRptCustomLabel;
    TDataSet* DataSet = nullptr;
    std::string DataField;
    std::string Mask;

    void Prepare(TBandReport& report) override;
    void Unprepare() override { field_ = nullptr; }

protected:
    AnsiString GetText(TRptPrintContext& ctx) override;

private:
    TField* field_ = nullptr;
};

class TRptExpr : public TRptCustomLabel {
public:
    explicit TRptExpr(TRptBand* band);
    ~TRptExpr() override;
    AnsiString Expression;
    std::string Mask;
    bool ResetAfterPrint = false;
    // The report (or controller) whose detail records it aggregates; empty:
    // the report, when the expression has an aggregate.
    TBandReport* Master = nullptr;

    void Prepare(TBandReport& report) override;
    void Unprepare() override;
    // The report tells it a detail record is printing.
    void Aggregate();
    void Reset();
    TRptEvaluator& Evaluator() { return *evaluator_; }

protected:
    AnsiString GetText(TRptPrintContext& ctx) override;
    void AfterPrinted() override;

private:
    std::unique_ptr<TRptEvaluator> evaluator_;
};

enum TRptSysDataType { sdTime, sdDate, sdDateTime, sdPageNumber, sdReportTitle, sdDetailCount, sdDetailNo };

class TRptSysData : public TRptCustomLabel {
public:
    using TRptCustomLabel::TRptCustomLabel;
    TRptSysDataType Data = sdTime;
    AnsiString Text;

protected:
    AnsiString GetText(TRptPrintContext& ctx) override;
};

enum TRptShapeType { shRectangle, shCircle, shVertLine, shHorLine, shTopAndBottom, shRightAndLeft, shRoundRect };

class TRptShape : public TRptPrintable {
public:
    explicit TRptShape(TRptBand* band);
    TRptShapeType Shape = shRectangle;
    TRptPen Pen;
    TRptBrush Brush;
    double RoundFactor = 0.1;
    double VertAdjust = 0;

    bool Print(TRptPrintContext& ctx, double bandX, double bandY) override;
};

}  // namespace nota
