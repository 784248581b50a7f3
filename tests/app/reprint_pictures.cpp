// Pictures of a sale's reprint for people to look at (not a test):
//   app_reprint_pictures Admin.ini SALE DIR
// writes DIR/receipt-preview.png (the roll in the preview window, striped
// paper with tractor holes, as the main window shows it) and
// DIR/a4-preview.png (the A4 report's preview window). Offscreen unless
// QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QTimer>
#include <iostream>

#include "app/app_context.h"
#include "app/data_module.h"
#include "app/receipt_roll.h"
#include "app/rpt_venda_a4.h"
#include "app/sale_datasets.h"
#include "app/sale_lookup.h"
#include "core/dialogs.h"
#include "core/locale.h"
#include "report/window/report_preview_form.h"
#include "textprint/print_job.h"
#include "textprint/text_printer.h"
#include "core/dialogs.h"
#include "textprint/window/text_preview_form.h"

using namespace nota;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: app_reprint_pictures Admin.ini SALE DIR\n";
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString dir = argv[3];
    SetFormatSettings(BrazilianFormatSettings());
    TAppContext context("MARIA", Dialogs());
    TDM dm(context, argv[1]);
    dm.DataModuleCreate();
    TSaleDatasets data(dm);
    if (SearchByNumber(data, argv[2]) != TLookupOutcome::Found) return 2;

    TConsoleTextPrinterUi ui;
    TTextPrinter tp;
    tp.SetUi(&ui);
    tp.UsaGerenciadorImpr = true;
    tp.TestarPorta = false;
    tp.OpcoesPreview.PaginaZebrada = true;
    tp.OpcoesPreview.Remalina = true;
    if (!BuildReceiptRoll(tp, {dm.tbConfiguracao, data.MySaida, data.MyReceber, data.MyItensSaida, &dm.tbCliente}))
        return 2;
    {
        TTextPreviewForm form(tp, Dialogs());
        form.resize(1000, 900);
        form.show();
        QApplication::processEvents();
        form.grab().save(dir + "/receipt-preview.png");
    }
    tp.Abortar();

    TRptVendaA4 form(dm.MyConnection1);
    form.PrepareRun(argv[2]);
    TReportPreviewForm preview(form.Report1.get(), nullptr);
    preview.resize(1400, 900);
    preview.show();
    TRptPageStore store;
    form.Report1->Generate(store);
    store.Finish();
    preview.Open(store);
    preview.GenerationFinished();
    preview.ZoomToWidth();
    QApplication::processEvents();
    preview.grab().save(dir + "/a4-preview.png");
    return 0;
}
