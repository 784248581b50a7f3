#include "app/text_printer_windows.h"

#include "app/error_texts.h"
#include "textprint/window/qt_graphics_printer.h"
#include "textprint/window/qt_text_printer_ui.h"
#include "core/dialogs.h"

namespace nota {
namespace {

// The windows ask their questions through the program's dialog service.
class TextPrinterWindows : public ITextPrinterUi {
public:
    // A print error opens with what to check (the printer queue, the
    // port), then the engine's own text.
    void ShowMessage(const AnsiString& text, TMessageKind kind) override {
        ui_.ShowMessage(kind == TMessageKind::Error ? WithPreface(PrintErrorPreface(text), text) : text, kind);
    }
    bool AskRetry(const AnsiString& text) override { return ui_.AskRetry(text); }
    void ProcessMessages() override { ui_.ProcessMessages(); }
    std::unique_ptr<ITextProgress> OpenProgress(const TProgressRequest& request) override {
        return ui_.OpenProgress(request);
    }
    std::optional<TSetupChoice> RunSetup(const TSetupRequest& request) override { return ui_.RunSetup(request); }
    void RunPreview(TTextPrinter& printer) override { ui_.RunPreview(printer); }

private:
    TQtTextPrinterUi ui_;
};

}  // namespace

std::unique_ptr<ITextPrinterUi> MakeTextPrinterWindows() { return std::make_unique<TextPrinterWindows>(); }

std::unique_ptr<IGraphicsPrinter> MakeGraphicsPrinter() { return std::make_unique<TQtGraphicsPrinter>(); }

}  // namespace nota
