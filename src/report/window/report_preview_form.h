// TReportPreviewForm: the report preview window. It opens before the first
// page exists, shows each page as generation finishes it, and once the
// report is complete lets the operator print it, set up the printer, save
// and load it, and save it as PDF. Thumbnails and a text search sit in a
// panel on the left.
#pragma once

#include <QMainWindow>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "report/band_report.h"
#include "report/page_painter.h"
#include "report/page_store.h"

class QAction;
class QActionGroup;
class QEventLoop;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QScrollArea;
class QTabWidget;
class QToolBar;

namespace nota {

class TReportPageView;
class IDialogService;

class TReportPreviewForm : public QMainWindow, public TReportPreviewHost {
    Q_OBJECT
public:
    // `report` may be null: a window for stored or loaded pages only. The
    // window asks its questions through `dialogs`, or the process-wide
    // service when that is null.
    TReportPreviewForm(TBandReport* report, IDialogService* dialogs, QWidget* parent = nullptr);
    ~TReportPreviewForm() override;

    // TReportPreviewHost.
    void Open(TRptPageStore& store) override;
    void ProcessMessages() override;
    bool Closed() const override { return closed_; }
    void Progress(int percent) override;
    void GenerationFinished() override;
    void WaitUntilClosed() override;

    // What the window shows, for the program and its tests.
    int CurrentPage() const { return current_ + 1; }  // 1-based, 0 when none
    int PageCount() const;
    void ShowPage(int page, bool atBottom = false);  // 1-based
    double ZoomFactor() const;
    QString ProgressText() const;
    QString PageText() const;
    int ThumbnailCount() const;
    QStringList SearchResults() const;
    void Search(const QString& text);
    void ShowSearchResult(int row);
    TReportPageView* PageView() const { return view_; }
    QScrollArea* ScrollArea() const { return scroll_; }

    QAction* ZoomFitAction() const { return zoomFit_; }
    QAction* ZoomWidthAction() const { return zoomWidth_; }
    QAction* Zoom100Action() const { return zoom100_; }
    QAction* FirstAction() const { return first_; }
    QAction* PriorAction() const { return prior_; }
    QAction* NextAction() const { return next_; }
    QAction* LastAction() const { return last_; }
    QAction* GoToAction() const { return goTo_; }
    QAction* FindAction() const { return find_; }
    QAction* SetupAction() const { return setup_; }
    QAction* PrintAction() const { return print_; }
    QAction* SaveAction() const { return save_; }
    QAction* LoadAction() const { return load_; }
    QAction* PdfAction() const { return pdf_; }
    QAction* CloseAction() const { return close_; }
    QToolBar* ToolBar() const { return bar_; }

    // The printer the print button uses; tests point it at a PDF file.
    QPrinter& Printer();

public slots:
    void ZoomToFit();
    void ZoomToWidth();
    void Zoom100();
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void GoToPage();
    void FindText();
    void PrinterSetup();
    void PrintReport();
    void SaveReport();
    void LoadReport();
    void SaveAsPdf();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class ZoomMode { Fit, Width, Other };
    void CreateActions();
    void CreateToolBar();
    void FitToolBar();
    void FillAvailableScreen();
    void CreatePanels();
    void CreateStatusBar();
    void PageFinished(int index);
    void ApplyZoom();
    void UpdatePageLabel();
    void UpdateNavigation();
    void AddThumbnail(int index);
    void EnableFinishedActions(bool enabled);
    bool HandleKey(QKeyEvent* event);
    void ResetToStore();
    IDialogService& Ask() const;
    void ShowError(const AnsiString& message) const;

    TBandReport* report_;
    IDialogService* dialogs_;
    TRptPageStore* store_ = nullptr;
    TRptPageStore ownStore_;  // a loaded report
    bool loaded_ = false;
    bool closed_ = false;
    bool finished_ = false;
    int current_ = -1;
    int shownProgress_ = 0;
    ZoomMode zoomMode_ = ZoomMode::Width;
    double otherZoom_ = 1.0;
    std::unique_ptr<QPrinter> printer_;
    QEventLoop* waitLoop_ = nullptr;
    std::chrono::steady_clock::time_point lastPump_{};
    bool pumpNow_ = true;

    QAction *zoomFit_, *zoomWidth_, *zoom100_, *first_, *prior_, *next_, *last_, *goTo_, *find_;
    QAction *setup_, *print_, *save_, *load_, *pdf_, *close_;
    QActionGroup* zoomGroup_;
    QToolBar* bar_ = nullptr;
    QTabWidget* tabs_;
    QListWidget* thumbs_;
    QLineEdit* searchBox_;
    QListWidget* results_;
    struct Hit {
        int page;
        TRptMark mark;
    };
    std::vector<Hit> hits_;
    QScrollArea* scroll_;
    TReportPageView* view_;
    QLabel *progressLabel_, *pageLabel_, *titleLabel_;
};

}  // namespace nota
