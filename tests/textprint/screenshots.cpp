// Writes pictures of the text print windows for people to look at (not a
// test): textprint_screenshots DIR. Offscreen unless QT_QPA_PLATFORM says
// otherwise.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>

#include "textprint/window/qt_text_printer_ui.h"
#include "textprint/window/text_preview_form.h"
#include "ui/qt_dialog_service.h"
#include "textprint/window/text_progress_form.h"
#include "textprint/window/text_setup_form.h"
#include "window_test_support.h"

using namespace nota;

namespace {

// Builds the sample receipt: it resets the shared job, opens a 48 by 40 page and fills it with raw
// box entries, centred titles, items with values and text in several styles. It returns quietly if
// Abrir fails.
void Receipt(TTextPrinter& tp) {
    test::ResetJob();
    tp.TamanhoQteColunas = 48;
    tp.TamanhoQteLinhas = 40;
    if (!tp.Abrir()) return;
    TextJob().entries.Add("0001001001016BA==============================================B");
    // Column 25 of the 48 is the centre the titles are placed around.
    tp.ImpCentralizado(2, 25, Ansi("LOJA EXEMPLO LTDA"), 1 | 16);
    tp.ImpCentralizado(3, 25, Ansi("CANCELAMENTO DE VENDA Nº 12345"), 0);
    TextJob().entries.Add("0001004001016Ba----------------------------------------------b");
    tp.Imp(5, 2, Ansi("Cliente: João da Silva"));
    tp.Imp(6, 2, Ansi("Operador: Maria"));
    for (int i = 0; i < 8; ++i) {
        tp.Imp(8 + i, 2, Ansi("Item ") + std::to_string(i + 1) + Ansi(" - Café torrado 500g"));
        // Each item's value, 12.9 times its number, goes on the same line at column 36.
        tp.ImpValor(8 + i, 36, "#,##0.00", 12.9 * (i + 1), 0);
    }
    tp.ImpF(17, 2, Ansi("texto em 20 cpi, metade da largura"), 128);
    tp.ImpF(18, 2, Ansi("EXPANDIDO"), 8);
    tp.ImpF(19, 2, Ansi("sublinhado e itálico"), 2 | 4 | 16);
    tp.ImpF(21, 2, "TOTAL", 1 | 16);
    tp.ImpValor(21, 36, "#,##0.00", 542.7, 1 | 16);
    TextJob().entries.Add("0001022001016Bd----------------------------------------------c");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The pictures go to the directory in the first argument, or to the current one.
    const QString dir = argc > 1 ? argv[1] : ".";
    SetFormatSettings(BrazilianFormatSettings());
    test::TTestDialogs dialogs;
    test::TRecordingUi ui;
    TTextPrinter tp;
    tp.SetUi(&ui);

    struct Mode {
        const char* name;
        bool zebra, tractor;
        int zoom;
    } modes[] = {{"preview-framed", false, false, 100},   {"preview-zebra", true, false, 100},
                 {"preview-tractor", false, true, 100},   {"preview-whole-page", true, false, 0},
                 {"preview-zoom-200", false, false, 200}, {"preview-zoom-20", false, false, 20}};
    // Each mode sets the preview options, builds a fresh receipt and shows the form. Events are
    // processed so the form is laid out before grab saves it, and Abortar then ends the job before
    // the next mode.
    for (const Mode& m : modes) {
        tp.OpcoesPreview.PaginaZebrada = m.zebra;
        tp.OpcoesPreview.Remalina = m.tractor;
        // A zoom of 0 is the mode named whole page.
        tp.OpcoesPreview.PreviewZoom = m.zoom;
        Receipt(tp);
        TTextPreviewForm form(tp, dialogs);
        form.resize(900, 700);
        form.show();
        QApplication::processEvents();
        form.grab().save(dir + "/" + m.name + ".png");
        tp.Abortar();
    }

    TSetupRequest r;
    r.caption = "TextPrinter Setup";
    r.model = TModelo::Epson;
    r.customModelName = TCustom().NomeImpressora;
    r.firstPage = 2;
    r.lastPage = 5;
    r.copies = 2;
    {
        TTextSetupForm setup(dialogs, r);
        setup.show();
        QApplication::processEvents();
        setup.grab().save(dir + "/setup.png");
    }
    {
        // A 100-step progress window; 40 steps are taken before the picture.
        TProgressRequest pr{"Imprimindo", Ansi("Cancelamento de venda nº 12345"), 100, clBtnFace, clBlack};
        TTextProgressForm progress(dialogs, pr);
        progress.show();
        for (int i = 0; i < 40; ++i) progress.Step();
        progress.desenha();
        progress.desenha();
        QApplication::processEvents();
        progress.grab().save(dir + "/progress.png");
    }
    // The engine's questions and messages as the program's dialog service
    // shows them: the port question and a saved-file error.
    TQtDialogService service;
    TQtTextPrinterUi qtUi(service);
    const struct {
        const char* name;
        std::function<void()> ask;
    } boxes[] = {
        {"port-question", [&] { (void)qtUi.AskRetry("Impressora Sem Papel"); }},
        {"file-error",
         [&] {
             qtUi.ShowMessage(Ansi("Erro na abertura do arquivo...\r\rArquivo: /nao/existe.RTX"), TMessageKind::Error);
         }},
    };
    for (const auto& b : boxes) {
        // The message boxes are modal, so ask does not return until the box closes; the timer
        // fires inside that loop, saves the active QMessageBox and rejects it so that ask returns.
        QTimer::singleShot(100, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->grab().save(dir + "/" + b.name + ".png");
                box->reject();
            }
        });
        b.ask();
    }
    return 0;
}
