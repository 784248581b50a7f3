// Report bands: a horizontal strip of the page with the controls on it,
// printed in a role (title, page header, detail, group header ...). A group
// is a band that prints as its key expression changes, with a footer band
// printed when the group ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/component.h"
#include "report/controls.h"
#include "report/expr_value.h"

namespace nota {

class TBandReport;
class TRptEvaluator;

enum TRptBandType {
    rbTitle,
    rbPageHeader,
    rbDetail,
    rbPageFooter,
    rbSummary,
    rbGroupHeader,
    rbGroupFooter,
    rbSubDetail,
    rbColumnHeader,
    rbOverlay,
    rbChild
};

class TRptBand : public TComponentBase {
public:
    TRptBand(TBandReport* report, TRptBandType type);

    TBandReport* Report() const { return report_; }
    TRptBandType BandType;
    // Size.Values: height and width in tenths of a millimetre.
    double Height = 100;
    double Width = 0;  // 0: the printable width of the page
    TColor Color = clWhite;
    bool TransparentBand = true;
    TRptFrame Frame;
    bool Enabled = true;
    bool ForceNewPage = false;
    TRptBand* ChildBand = nullptr;  // printed right after this one

    // BeforePrint may set print to false to skip the band this time.
    std::function<void(TRptBand& band, bool& print)> BeforePrint;
    std::function<void(TRptBand& band, bool printed)> AfterPrint;

    // The controls, in the order they were created on the band.
    std::vector<TRptPrintable*> Controls() const;
    template <class C>
    C* Add() {
        return new C(this);
    }

private:
    TBandReport* report_;
};

class TRptGroup : public TRptBand {
public:
    explicit TRptGroup(TBandReport* report);
    ~TRptGroup() override;

    AnsiString Expression;
    TBandReport* Master = nullptr;  // nullptr: the report that owns it
    bool ReprintOnNewPage = false;
    TRptBand* FooterBand() const { return footer_; }
    // Makes `band` this group's footer (and an rbGroupFooter).
    void SetFooterBand(TRptBand* band);

    // Generation state.
    void PrepareGroup(TBandReport& report);
    void UnprepareGroup();
    // Evaluates the key; true when it changed (the first time counts).
    bool CheckChanged();
    // Stores the current key without comparing.
    void StoreKey();
    bool Changed = false;
    bool HeaderPrinted = false;
    int HeaderPage = 1;

private:
    TRptBand* footer_ = nullptr;
    std::unique_ptr<TRptEvaluator> evaluator_;
    TRptResult key_;
    bool initialised_ = false;
};

}  // namespace nota
