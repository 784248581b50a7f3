// TBandReport: walks a dataset record by record and prints its bands onto
// pages: title, page and column headers, group headers and footers, details,
// page footer and summary, starting a new page whenever a band does not fit.
// Finished pages go to a page store as they are done; Preview shows them in
// a window while the rest are still being made, and closing that window
// stops the work at the next record.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/text.h"
#include "report/bands.h"
#include "report/controls.h"
#include "report/environment.h"
#include "report/page_store.h"

namespace nota {

class TDataSet;
class TRptExpr;
class TRptPrintContext;

enum class TRptPaperSize {
    Default,
    Letter,
    LetterSmall,
    Tabloid,
    Ledger,
    Legal,
    Statement,
    Executive,
    A3,
    A4,
    A4Small,
    A5,
    B4,
    B5,
    Folio,
    Quarto,
    ps10X14,
    ps11X17,
    Note,
    Env9,
    Env10,
    Env11,
    Env12,
    Env14,
    CSheet,
    DSheet,
    ESheet,
    EnvDL,
    EnvC5,
    EnvC3,
    EnvC4,
    EnvC6,
    EnvC65,
    EnvB4,
    EnvB5,
    EnvB6,
    EnvItaly,
    EnvMonarch,
    EnvPersonal,
    FanfoldUSStd,
    FanfoldGerStd,
    FanfoldGerLegal,
    B4ISO,
    PostcardJap,
    ps9X11,
    ps10X11,
    ps15X11,
    EnvInvite,
    Reserved1,
    Reserved2,
    LetterExtra,
    LegalExtra,
    TabloidExtra,
    A4Extra,
    LetterTrans,
    A4Trans,
    LetterExtraTrans,
    SuperASuperAA4,
    SuperBSuperBA3,
    LetterPlus,
    A4Plus,
    A5Trans,
    B5Trans,
    A3Extra,
    A5Extra,
    B5Extra,
    A2,
    A3Trans,
    A3ExtraTrans,
    Custom
};
// Width and length in millimetres of a named paper (portrait); false for
// Custom and the reserved codes.
bool PaperDimensions(TRptPaperSize size, double& widthMm, double& lengthMm);

enum TRptOption : unsigned { FirstPageHeader = 1, LastPageFooter = 2, Compression = 4 };

struct TRptPageSettings {
    TRptOrientation Orientation = TRptOrientation::Portrait;
    TRptPaperSize PaperSize = TRptPaperSize::A4;
    int Columns = 1;
    // Page.Values, tenths of a millimetre; Length and Width are the paper's
    // as designed (Custom paper uses them).
    double BottomMargin = 100, Length = 2970, TopMargin = 100, Width = 2100, LeftMargin = 100, RightMargin = 100,
           ColumnSpace = 0;
    void SetValues(double bottom, double length, double top, double width, double left, double right,
                   double columnSpace) {
        BottomMargin = bottom, Length = length, TopMargin = top, Width = width, LeftMargin = left, RightMargin = right,
        ColumnSpace = columnSpace;
    }
};

struct TRptPrinterSettings {
    int Copies = 1;
    int FirstPage = 0;  // 0: all pages
    int LastPage = 0;
    bool Duplex = false;
    int OutputBin = 0;  // 0: automatic
    int PrintQuality = 0;
    bool Collate = false;
    int ColorOption = 0;
};

enum TRptPreviewZoom { pzZoomToFit, pzZoomToWidth, pzZoomOther };
enum TRptWindowState { wsNormal, wsMinimized, wsMaximized };
enum TRptFormStyle { fsNormal, fsStayOnTop };

// What Preview needs from a preview window. The window library supplies
// one; the engine itself has no window code.
class TReportPreviewHost {
public:
    virtual ~TReportPreviewHost() = default;
    // Shown before the first page exists; pages appear as the store fills.
    virtual void Open(TRptPageStore& store) = 0;
    virtual void ProcessMessages() = 0;
    virtual bool Closed() const = 0;
    virtual void Progress(int percent) = 0;
    virtual void GenerationFinished() = 0;
    virtual void WaitUntilClosed() = 0;
};

class TBandReport : public TComponentBase {
public:
    explicit TBandReport(TComponentBase* owner = nullptr);
    ~TBandReport() override;

    TDataSet* DataSet = nullptr;
    // The datasets whose fields expressions may name (those on the report's
    // form). DataSet is searched too.
    std::vector<TDataSet*> DataSets;
    unsigned Options = 0;
    TRptPageSettings Page;
    bool PrintIfEmpty = false;
    AnsiString ReportTitle;
    TRptEnvironment Functions;
    TRptFrame Frame;
    bool ShowProgress = true;
    int Zoom = 100;
    TRptFont Font;  // the default for controls made on its bands

    TRptFormStyle PrevFormStyle = fsNormal;
    int PreviewWidth = 500, PreviewHeight = 500;
    TRptWindowState PreviewInitialState = wsNormal;
    bool PrevShowThumbs = true;
    bool PrevShowSearch = true;
    TRptPreviewZoom PrevInitialZoom = pzZoomToFit;
    TRptPrinterSettings PrinterSettings;

    // Events. BeforePrint may cancel; OnNeedData supplies records when there
    // is no usable dataset; OnPreview replaces the standard window.
    std::function<void(TBandReport&, bool& print)> BeforePrint;
    std::function<void(TBandReport&)> AfterPrint, AfterPreview, OnStartPage, OnEndPage;
    std::function<void(TBandReport&, bool& moreData)> OnNeedData;
    std::function<void(TBandReport&, TRptPageStore&)> OnPreview;
    // Every band as it prints: page number, band, top in tenths of a millimetre.
    std::function<void(int page, const TRptBand& band, int top)> OnBandPrinted;

    // Where Preview and Print find their window and printer.
    std::function<std::unique_ptr<TReportPreviewHost>(TBandReport&)> PreviewHostFactory;
    std::function<void(TBandReport&)> PrintHandler;

    // Bands, owned by the report.
    TRptBand* CreateBand(TRptBandType type);
    TRptGroup* CreateGroup();
    std::vector<TRptBand*> Bands() const;
    TRptBand* BandOfType(TRptBandType type) const;

    void Preview();
    void Print();
    // Generates every page into `store`, calling `pump` once per record and
    // `progress` as the detail count grows. Used by Preview, Print and the
    // PDF export.
    void Generate(TRptPageStore& store, const std::function<void()>& pump = {},
                  const std::function<void(int)>& progress = {});
    // Stops a generation at the next record.
    void Cancel() { cancelRequested_ = true; }
    bool Cancelled() const { return cancelRequested_; }

    // Generation state, readable by controls and event handlers.
    int PageNumber() const { return pageCount_; }
    int DetailNo() const { return detailNo_; }
    int RecordCount() const { return recordCount_; }
    bool Generating() const { return context_ != nullptr; }
    // Page length and width as oriented, rounded, tenths of a millimetre.
    int PageLength() const;
    int PageWidth() const;
    // The datasets expressions search, DataSet first.
    std::vector<TDataSet*> ExpressionDataSets() const;
    void RegisterAggregate(TRptExpr* expr);

private:
    void ConfigureStore(TRptPageStore& store) const;
    void DetailLoop();
    bool CheckGroups();
    bool FirstRecord();
    bool NextRecord();
    void PrintBand(TRptBand* band);
    void NewPage();
    void EndPage();
    int SpaceLeft() const;
    void PrintGroupFooters(bool all);
    void DrawReportFrame();

    TRptPrintContext* context_ = nullptr;
    TRptPageStore* store_ = nullptr;
    std::function<void()> pump_;
    std::function<void(int)> progressSink_;
    std::vector<TRptGroup*> groups_;
    std::vector<TRptExpr*> aggregates_;
    int pageCount_ = 0;
    int detailNo_ = 0;
    int recordCount_ = 1;
    int currentY_ = 0;
    int currentX_ = 0;
    int columnStart_ = 0;
    int column_ = 1;
    int footerReserve_ = 0;
    bool lastPage_ = false;
    bool cancelRequested_ = false;
};

}  // namespace nota
