/*
 * Builds bands, lists their controls and tracks group keys. A band is a component whose
 * TRptPrintable children are its controls. PrepareGroup makes the evaluator that CheckChanged and
 * StoreKey read, so it must run first; UnprepareGroup drops that evaluator.
 */
#include "report/bands.h"

#include "report/band_report.h"
#include "report/evaluator.h"

namespace nota {

TRptBand::TRptBand(TBandReport* report, TRptBandType type) : TComponentBase(report), BandType(type), report_(report) {}

std::vector<TRptPrintable*> TRptBand::Controls() const {
    std::vector<TRptPrintable*> out;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TRptPrintable*>(Components(i))) out.push_back(c);
    return out;
}

TRptGroup::TRptGroup(TBandReport* report) : TRptBand(report, rbGroupHeader) {}
TRptGroup::~TRptGroup() = default;

void TRptGroup::SetFooterBand(TRptBand* band) {
    footer_ = band;
    if (band != nullptr) band->BandType = rbGroupFooter;
}

void TRptGroup::PrepareGroup(TBandReport& report) {
    evaluator_ = std::make_unique<TRptEvaluator>();
    evaluator_->SetDataSets(report.ExpressionDataSets());
    evaluator_->SetEnvironment(&report.Functions);
    evaluator_->Prepare(Expression);
    initialised_ = false;
    Changed = false;
    HeaderPrinted = false;
    HeaderPage = 1;
}

void TRptGroup::UnprepareGroup() { evaluator_.reset(); }

// The first call after PrepareGroup only records the key and still reports a change, so the first
// record opens the group.
bool TRptGroup::CheckChanged() {
    TRptResult value = evaluator_->Value();
    if (!initialised_) {
        initialised_ = true;
        key_ = std::move(value);
        return true;
    }
    // A different result kind counts as a change. Otherwise only that kind's field is compared,
    // with strings used for any other kind.
    bool changed = value.Kind != key_.Kind;
    if (!changed) {
        switch (value.Kind) {
            case TRptResultKind::Integer: changed = value.IntValue != key_.IntValue; break;
            case TRptResultKind::Floating: changed = value.FloatValue != key_.FloatValue; break;
            case TRptResultKind::Boolean: changed = value.BoolValue != key_.BoolValue; break;
            default: changed = value.StrValue != key_.StrValue; break;
        }
    }
    if (changed) key_ = std::move(value);
    return changed;
}

void TRptGroup::StoreKey() {
    key_ = evaluator_->Value();
    initialised_ = true;
}

}  // namespace nota
