/*
 * Lays a banded report out onto the pages of a page store. Generate prepares groups and controls,
 * DetailLoop walks the records, and PrintBand places each band, starting pages through NewPage and
 * closing them through EndPage. The layout position, page count and the context, store and pump
 * pointers live in members only for one run; a scope guard clears them and unprepares every
 * control even when a step throws. Preview either hands the store to OnPreview or drives a preview
 * window, pumping its messages once per record so that closing it cancels the run.
 */
#include "report/band_report.h"

#include <algorithm>
#include <cmath>

#include "core/exceptions.h"
#include "db/datasets.h"
#include "report/evaluator.h"
#include "report/print_context.h"

namespace nota {

namespace {
// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int Round(double v) { return static_cast<int>(std::lround(v)); }
}  // namespace

// Placeholders so expressions naming these resolve outside a run; Generate replaces them with
// constants.
TBandReport::TBandReport(TComponentBase* owner) : TComponentBase(owner) {
    Functions.SetExpression("PAGENUMBER", "0");
    Functions.SetExpression("COLUMNNUMBER", "0");
    Functions.SetExpression("REPORTTITLE", "''");
}

TBandReport::~TBandReport() = default;

TRptBand* TBandReport::CreateBand(TRptBandType type) { return new TRptBand(this, type); }

TRptGroup* TBandReport::CreateGroup() { return new TRptGroup(this); }

// Owned components that are bands, in component order; groups are included, as Generate casts some
// of these back to TRptGroup.
std::vector<TRptBand*> TBandReport::Bands() const {
    std::vector<TRptBand*> out;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TRptBand*>(Components(i))) out.push_back(b);
    return out;
}

// The first band of that type in component order, or null when there is none.
TRptBand* TBandReport::BandOfType(TRptBandType type) const {
    for (TRptBand* b : Bands())
        if (b->BandType == type) return b;
    return nullptr;
}

// The main DataSet first, then each other non-null data set once; duplicates and nulls are
// dropped.
std::vector<TDataSet*> TBandReport::ExpressionDataSets() const {
    std::vector<TDataSet*> out;
    if (DataSet != nullptr) out.push_back(DataSet);
    for (TDataSet* ds : DataSets)
        if (ds != nullptr && std::find(out.begin(), out.end(), ds) == out.end()) out.push_back(ds);
    return out;
}

// An expression registered twice is kept once, so it aggregates once per detail band.
void TBandReport::RegisterAggregate(TRptExpr* expr) {
    if (std::find(aggregates_.begin(), aggregates_.end(), expr) == aggregates_.end()) aggregates_.push_back(expr);
}

// Known paper sizes give millimetres, scaled by ten: a 210 x 297 mm paper gives 2100 wide and 2970
// long, and landscape swaps them, so its length is 2100.
int TBandReport::PageLength() const {
    double w = Page.Width, l = Page.Length;
    double wmm, lmm;
    if (PaperDimensions(Page.PaperSize, wmm, lmm)) w = wmm * 10, l = lmm * 10;
    return Round(Page.Orientation == TRptOrientation::Landscape ? w : l);
}

int TBandReport::PageWidth() const {
    double w = Page.Width, l = Page.Length;
    double wmm, lmm;
    if (PaperDimensions(Page.PaperSize, wmm, lmm)) w = wmm * 10, l = lmm * 10;
    return Round(Page.Orientation == TRptOrientation::Landscape ? l : w);
}

// Clear comes first, so pages already in the store are discarded.
void TBandReport::ConfigureStore(TRptPageStore& store) const {
    store.Clear();
    store.PaperWidth = PageWidth();
    store.PaperLength = PageLength();
    store.Orientation = Page.Orientation;
    store.PaperSizeCode = static_cast<int>(Page.PaperSize);
    store.Title = ReportTitle;
    store.Copies = PrinterSettings.Copies;
    store.FirstPage = PrinterSettings.FirstPage;
    store.LastPage = PrinterSettings.LastPage;
}

void TBandReport::Preview() {
    TRptPageStore store;
    ConfigureStore(store);
    // With OnPreview the handler sees the configured store before generation and nothing waits for
    // a window afterwards.
    if (OnPreview) {
        OnPreview(*this, store);
        Generate(store);
        store.Finish();
        if (AfterPreview) AfterPreview(*this);
        return;
    }
    if (!PreviewHostFactory) throw Exception(Ansi("Nenhuma janela de visualização disponível para o relatório."));
    std::unique_ptr<TReportPreviewHost> host = PreviewHostFactory(*this);
    host->ProcessMessages();
    host->Open(store);
    TReportPreviewHost* h = host.get();
    // The pump runs once per record; a window closed meanwhile calls Cancel, and DetailLoop stops
    // at its next record.
    Generate(
        store,
        [this, h] {
            h->ProcessMessages();
            if (h->Closed()) Cancel();
        },
        [h](int percent) { h->Progress(percent); });
    store.Finish();
    // Generation is reported finished only to a window still open; the call then blocks until the
    // window closes.
    if (!h->Closed()) h->GenerationFinished();
    if (AfterPreview) AfterPreview(*this);
    h->WaitUntilClosed();
}

void TBandReport::Print() {
    if (!PrintHandler) throw Exception(Ansi("Nenhuma impressora disponível para o relatório."));
    PrintHandler(*this);
}

void TBandReport::Generate(TRptPageStore& store, const std::function<void()>& pump,
                           const std::function<void(int)>& progress) {
    bool print = true;
    // BeforePrint can veto the whole run, and then no state is reset.
    if (BeforePrint) BeforePrint(*this, print);
    if (!print) return;
    // A store that already holds pages is not reconfigured, since ConfigureStore would clear them.
    if (store.PageCount() == 0) ConfigureStore(store);

    TRptPrintContext context(*this, store);
    context_ = &context;
    store_ = &store;
    pump_ = pump;
    pageCount_ = 0;
    detailNo_ = 0;
    currentY_ = 0;
    currentX_ = Round(Page.LeftMargin);
    column_ = Page.Columns;
    lastPage_ = false;
    cancelRequested_ = false;
    aggregates_.clear();
    groups_.clear();
    footerReserve_ = 0;
    // Reserves room for the page footer and its chain of enabled children, stopping at the first
    // disabled one: a footer of 50 with an enabled child of 30 reserves 80.
    for (TRptBand* b = BandOfType(rbPageFooter); b != nullptr && b->Enabled; b = b->ChildBand)
        footerReserve_ += Round(b->Height);

    Functions.SetConstant("PAGENUMBER", TRptResult::Int(0));
    Functions.SetConstant("COLUMNNUMBER", TRptResult::Int(0));
    Functions.SetConstant("REPORTTITLE", TRptResult::Str(ReportTitle));

    // Runs on normal return and on exceptions, so the members never keep pointing at this call's
    // local context and store.
    struct Cleanup {
        TBandReport& r;
        ~Cleanup() {
            for (TRptBand* b : r.Bands()) {
                for (TRptPrintable* c : b->Controls()) c->Unprepare();
                if (auto* g = dynamic_cast<TRptGroup*>(b)) g->UnprepareGroup();
            }
            r.context_ = nullptr;
            r.store_ = nullptr;
            r.pump_ = nullptr;
        }
    } cleanup{*this};

    // Only groups with no master or with this report as master take part, in component order;
    // CheckGroups treats earlier entries as outer groups.
    for (TRptBand* b : Bands()) {
        if (auto* g = dynamic_cast<TRptGroup*>(b); g != nullptr && (g->Master == nullptr || g->Master == this)) {
            g->PrepareGroup(*this);
            groups_.push_back(g);
        }
    }
    for (TRptBand* b : Bands())
        for (TRptPrintable* c : b->Controls()) c->Prepare(*this);

    progressSink_ = progress;
    DetailLoop();
    progressSink_ = nullptr;
    // A finished run closes its last page through EndPage (footer, frame, OnEndPage); a cancelled
    // run only ends the store's page.
    if (!cancelRequested_) {
        lastPage_ = true;
        EndPage();
    } else {
        store.EndPage();
    }
    if (AfterPrint) AfterPrint(*this);
}

// An active data set drives the records; otherwise OnNeedData sets `more` for each one, and
// without a handler there are no records.
bool TBandReport::FirstRecord() {
    if (DataSet != nullptr && DataSet->Active()) {
        DataSet->First();
        return !DataSet->Eof();
    }
    bool more = false;
    if (OnNeedData) OnNeedData(*this, more);
    return more;
}

bool TBandReport::NextRecord() {
    if (DataSet != nullptr && DataSet->Active()) {
        DataSet->Next();
        return !DataSet->Eof();
    }
    bool more = false;
    if (OnNeedData) OnNeedData(*this, more);
    return more;
}

// Marks the first group whose key changed and every group after it, and has those later groups
// store their keys; with groups [country, city], a new country marks both, a new city only the
// city. Returns whether any group changed.
bool TBandReport::CheckGroups() {
    for (TRptGroup* g : groups_) g->Changed = false;
    for (size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i]->CheckChanged()) {
            groups_[i]->Changed = true;
            for (size_t j = i + 1; j < groups_.size(); ++j) {
                groups_[j]->StoreKey();
                groups_[j]->Changed = true;
            }
            return true;
        }
    }
    return false;
}

// Footers print inner group first; `all` prints every group's footer, and each group printed or
// skipped has its header flag cleared only when handled.
void TBandReport::PrintGroupFooters(bool all) {
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) {
        TRptGroup* g = *it;
        if (!all && !g->Changed) continue;
        if (g->FooterBand() != nullptr) PrintBand(g->FooterBand());
        g->HeaderPrinted = false;
    }
}

void TBandReport::DetailLoop() {
    for (TRptGroup* g : groups_) g->HeaderPrinted = false;
    bool usable = DataSet != nullptr && DataSet->Active();
    bool more = FirstRecord();
    // The record count only feeds the progress percentage; it falls back to 1 without a data set
    // or when counting throws.
    recordCount_ = 1;
    if (usable) {
        try {
            recordCount_ = DataSet->RecordCount();
        } catch (const Exception&) {
            recordCount_ = 1;
        }
    }
    TRptBand* title = BandOfType(rbTitle);
    TRptBand* detail = BandOfType(rbDetail);
    TRptBand* summary = BandOfType(rbSummary);
    // Without records the title, detail and summary print once, and only with PrintIfEmpty; the
    // first PrintBand starts page one.
    if (!more) {
        if (!PrintIfEmpty) return;
        if (title) PrintBand(title);
        if (detail) PrintBand(detail);
        if (summary) PrintBand(summary);
        return;
    }
    if (title) PrintBand(title);
    // Only the first page gets the column header here; NewPage prints it on later pages.
    if (pageCount_ < 2) {
        TRptBand* columnHeader = BandOfType(rbColumnHeader);
        if (columnHeader != nullptr && columnHeader->Enabled) PrintBand(columnHeader);
    }
    CheckGroups();
    int lastShown = -1;
    while (more) {
        if (pump_) pump_();
        if (cancelRequested_) return;
        ++detailNo_;
        for (TRptGroup* g : groups_) {
            if (!g->Changed) continue;
            PrintBand(g);
            g->HeaderPrinted = true;
            g->HeaderPage = pageCount_;
        }
        if (detail) PrintBand(detail);
        more = NextRecord();
        // When a key changes, the data set steps back so the closing footers see the last record
        // of the finished group, then forward again; without a data set no stepping happens.
        if (more && CheckGroups()) {
            if (usable) DataSet->Prior();
            PrintGroupFooters(false);
            if (usable) DataSet->Next();
        }
        // The product is taken in 64 bits so a large record number times 100 cannot overflow:
        // record 250 of 1000 gives 25, and the sink hears only changes.
        int percent = recordCount_ > 0 ? static_cast<int>(int64_t(detailNo_) * 100 / recordCount_) : 0;
        if (progressSink_ && percent != lastShown) {
            lastShown = percent;
            progressSink_(percent);
        }
    }
    // Every group is marked so all footers print at the end.
    for (TRptGroup* g : groups_) g->Changed = true;
    PrintGroupFooters(true);
    if (summary != nullptr && summary->Enabled) {
        // The summary needs a page, and moves to a new one when its height exceeds the space left.
        if (pageCount_ == 0) NewPage();
        if (Round(summary->Height) > SpaceLeft()) NewPage();
        PrintBand(summary);
    }
}

// Space above the bottom margin and footer reserve: length 2970, margin 100, reserve 80 and
// currentY_ 2500 leave 290.
int TBandReport::SpaceLeft() const { return PageLength() - Round(Page.BottomMargin) - footerReserve_ - currentY_; }

void TBandReport::PrintBand(TRptBand* band) {
    if (band == nullptr || !band->Enabled) return;
    bool print = true;
    if (band->BeforePrint) band->BeforePrint(*band, print);
    // A vetoed band still gets AfterPrint, with false, and its child band is skipped.
    if (!print) {
        if (band->AfterPrint) band->AfterPrint(*band, false);
        return;
    }
    if (band->BandType == rbSummary) currentX_ = Round(Page.LeftMargin);
    int height = Round(band->Height);
    if (band->BandType != rbPageFooter) {
        int usable = PageLength() - Round(Page.TopMargin) - Round(Page.BottomMargin);
        // Before the first page nothing fits, so NewPage starts it; a band taller than a whole
        // usable page stays where it is rather than starting page after page. ForceNewPage does
        // not apply to the page header, and the page footer skips this check because EndPage
        // places it.
        bool fits = pageCount_ > 0 && (height <= SpaceLeft() || height > usable);
        if (!fits || (band->ForceNewPage && pageCount_ > 0 && band->BandType != rbPageHeader)) NewPage();
    }
    // Aggregates accumulate once per detail band printed, before its controls draw.
    if (band->BandType == rbDetail)
        for (TRptExpr* e : aggregates_) e->Aggregate();

    // A width of 0 or less spans the page between the left and right margins.
    int width = band->Width > 0 ? Round(band->Width) : PageWidth() - Round(Page.LeftMargin) - Round(Page.RightMargin);
    // Only the page footer may run down to the paper's edge; other bands stop above the bottom
    // margin and footer reserve.
    int limit =
        band->BandType == rbPageFooter ? PageLength() : PageLength() - Round(Page.BottomMargin) - footerReserve_;
    std::vector<TRptPrintable*> pending;
    bool first = true;
    for (;;) {
        int top = currentY_;
        context_->BeginBand(top, height, limit, !band->TransparentBand, band->Color);
        context_->SetBandSpan(currentX_, width);
        if (!band->TransparentBand) context_->FillRect(currentX_, top, width, height, band->Color);
        if (OnBandPrinted) OnBandPrinted(pageCount_, *band, top);
        std::vector<TRptPrintable*> unfinished;
        // The first pass prints every control; later passes only continue the controls that ran
        // out of room.
        for (TRptPrintable* c : first ? band->Controls() : pending) {
            if (!c->Enabled) continue;
            bool done = first ? c->Print(*context_, currentX_, top) : c->Continue(*context_, currentX_, top);
            if (!done) unfinished.push_back(c);
        }
        // Height as grown by stretching controls, so the frame and the next band follow what was
        // actually drawn.
        double grown = context_->BandHeight();
        DrawRptFrame(*context_, band->Frame, currentX_, top, width, grown);
        currentY_ = top + Round(grown);
        if (unfinished.empty()) break;
        // A stretched text ran into the page's end: the band carries on at
        // the top of the next page with the lines still owed.
        pending = std::move(unfinished);
        first = false;
        NewPage();
    }
    if (band->AfterPrint) band->AfterPrint(*band, true);
    // The child band prints right after, with its own fit check.
    if (band->ChildBand != nullptr) PrintBand(band->ChildBand);
}

void TBandReport::EndPage() {
    // There is no page to close before the first one; the footer goes at a fixed place above the
    // bottom margin, on the last page only with LastPageFooter.
    if (pageCount_ == 0) return;
    currentY_ = PageLength() - Round(Page.BottomMargin) - footerReserve_;
    TRptBand* footer = BandOfType(rbPageFooter);
    if (footer != nullptr && (!lastPage_ || (Options & LastPageFooter))) PrintBand(footer);
    DrawReportFrame();
    if (OnEndPage) OnEndPage(*this);
    store_->EndPage();
}

void TBandReport::DrawReportFrame() {
    if (!Frame.Any()) return;
    int left = Round(Page.LeftMargin), top = Round(Page.TopMargin);
    DrawRptFrame(*context_, Frame, left, top, PageWidth() - left - Round(Page.RightMargin),
                 PageLength() - top - Round(Page.BottomMargin));
}

void TBandReport::NewPage() {
    // The previous page is closed first, so its footer and frame land on it.
    if (pageCount_ > 0) EndPage();
    ++pageCount_;
    Functions.SetConstant("PAGENUMBER", TRptResult::Int(pageCount_));
    store_->BeginPage();
    currentY_ = Round(Page.TopMargin);
    currentX_ = Round(Page.LeftMargin);
    if (OnStartPage) OnStartPage(*this);
    // Page one gets the page header only with FirstPageHeader.
    if (pageCount_ > 1 || (Options & FirstPageHeader)) PrintBand(BandOfType(rbPageHeader));
    columnStart_ = currentY_;
    column_ = 1;
    // On page one the column start leaves room for the title band's height.
    if (pageCount_ == 1)
        if (TRptBand* title = BandOfType(rbTitle)) columnStart_ += Round(title->Height);
    Functions.SetConstant("COLUMNNUMBER", TRptResult::Int(column_));
    if (pageCount_ > 1) {
        TRptBand* columnHeader = BandOfType(rbColumnHeader);
        if (columnHeader != nullptr && columnHeader->Enabled) PrintBand(columnHeader);
        // Group headers marked for reprinting come back once per new page, for groups whose header
        // was already printed.
        for (TRptGroup* g : groups_)
            if (g->ReprintOnNewPage && g->HeaderPrinted && g->HeaderPage < pageCount_) {
                PrintBand(g);
                g->HeaderPage = pageCount_;
            }
    }
}

}  // namespace nota
