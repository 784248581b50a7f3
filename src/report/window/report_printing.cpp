/*
 * Sends report pages to a QPrinter. ConfigurePrinter turns a page store's paper size, copies and
 * page range into printer settings, and PagePrinter paints each page inside that range, starting
 * the painter on the first such page and adding a new sheet before each later one.
 * PrintStoredPages feeds it pages a store already holds, while PrintBandReport feeds it each page
 * as generation finishes it and then drops that page. InstallReportWindows hooks the preview form
 * and this printing path into a report as callbacks.
 */
#include "report/window/report_printing.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <algorithm>

#include "core/text.h"
#include "report/band_report.h"
#include "report/page_painter.h"
#include "report/page_store.h"
#include "core/dialogs.h"
#include "report/window/report_preview_form.h"
#include "ui/qt_text.h"

namespace nota {

void ConfigurePrinter(QPrinter& printer, const TRptPageStore& store) {
    // Store sizes are divided by ten to give millimetres, so 2970 by 2100 becomes 297 x 210 mm,
    // which is wider than it is long and therefore landscape.
    double wmm = store.PaperWidth / 10.0, lmm = store.PaperLength / 10.0;
    bool landscape = wmm > lmm;
    // The page size is always given short side first and the orientation carries the turn, so 297
    // x 210 becomes a 210 x 297 page in landscape.
    QPageSize size(QSizeF(std::min(wmm, lmm), std::max(wmm, lmm)), QPageSize::Millimeter);
    printer.setFullPage(true);
    printer.setPageLayout(
        QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setCopyCount(std::max(1, store.Copies));
    // A range is set only when either end is given: a missing start becomes 1 and a missing end
    // 9999, so FirstPage 3 with LastPage 0 prints pages 3 to 9999.
    if (store.FirstPage > 0 || store.LastPage > 0)
        printer.setFromTo(std::max(1, store.FirstPage), store.LastPage > 0 ? store.LastPage : 9999);
    printer.setDocName(ToQString(store.Title));
}

namespace {

bool InRange(const QPrinter& printer, int page) {
    int from = printer.fromPage(), to = printer.toPage();
    // From and to both zero means no range was set, so every page counts as in range.
    if (from == 0 && to == 0) return true;
    return page >= from && (to == 0 || page <= to);
}

// Paints each page with the page's corner at the paper's corner: with a
// full-page printer the device's origin is the paper's, so the unprintable
// margin is already taken off by the device.
class PagePrinter {
public:
    explicit PagePrinter(QPrinter& printer) : printer_(printer) {}
    ~PagePrinter() {
        if (painter_.isActive()) painter_.end();
    }
    void Page(const TRptPageStore& store, int index) {
        if (!InRange(printer_, index + 1)) return;
        // The painter starts on the first in-range page, so newPage is called only between printed
        // pages and no blank sheet leads the job.
        if (!painter_.isActive()) {
            if (!painter_.begin(&printer_)) throw Exception(Ansi("Não foi possível iniciar a impressão."));
        } else {
            printer_.newPage();
        }
        PaintReportPage(painter_, store, index, printer_.resolution());
    }

private:
    QPrinter& printer_;
    QPainter painter_;
};

}  // namespace

void PrintStoredPages(QPrinter& printer, const TRptPageStore& store) {
    PagePrinter out(printer);
    for (int i = 0; i < store.FinishedCount(); ++i) out.Page(store, i);
}

void PrintBandReport(TBandReport& report, QPrinter& printer, QWidget* parent) {
    TRptPageStore store;
    PagePrinter out(printer);
    store.OnPageFinished = [&](int index) {
        out.Page(store, index);
        // Releasing each page right after printing it means the store never keeps finished pages.
        store.Release(index);
    };
    std::unique_ptr<QProgressDialog> progress;
    // The progress window needs both the report's request and a running application.
    if (report.ShowProgress && QApplication::instance() != nullptr) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Imprimindo..."), QStringLiteral("Cancelar"), 0,
                                                     100, parent);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
    }
    QProgressDialog* p = progress.get();
    report.Generate(
        store,
        [&report, p] {
            QCoreApplication::processEvents();
            // Events are pumped on every callback so the dialog's cancel button is seen, and that
            // cancels generation.
            if (p != nullptr && p->wasCanceled()) report.Cancel();
        },
        [p](int percent) {
            if (p != nullptr) p->setValue(percent);
        });
    store.Finish();
}

void InstallReportWindows(TBandReport& report, IDialogService* dialogs) {
    report.PreviewHostFactory = [dialogs](TBandReport& r) -> std::unique_ptr<TReportPreviewHost> {
        return std::make_unique<TReportPreviewForm>(&r, dialogs);
    };
    report.PrintHandler = [dialogs](TBandReport& r) {
        TRptPageStore settings;
        settings.PaperWidth = r.PageWidth();
        settings.PaperLength = r.PageLength();
        settings.Title = r.ReportTitle;
        settings.Copies = r.PrinterSettings.Copies;
        settings.FirstPage = r.PrinterSettings.FirstPage;
        settings.LastPage = r.PrinterSettings.LastPage;
        QPrinter printer(QPrinter::HighResolution);
        ConfigurePrinter(printer, settings);
        // If the operator declines the printer setup dialog, nothing is printed.
        if (!(dialogs != nullptr ? *dialogs : Dialogs()).SetupPrinter(printer, true)) return;
        PrintBandReport(r, printer);
    };
}

}  // namespace nota
