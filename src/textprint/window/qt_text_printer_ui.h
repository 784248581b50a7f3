// The engine's user interface on Qt widgets: message boxes and questions
// through ITextDialogs, the progress, setup and preview windows.
#pragma once

#include "textprint/text_printer_ui.h"
#include "textprint/window/text_dialogs.h"

namespace nota {

class TQtTextPrinterUi : public ITextPrinterUi {
public:
    explicit TQtTextPrinterUi(ITextDialogs& dialogs) : dialogs_(dialogs) {}

    void ShowMessage(const AnsiString& text, TMessageKind kind) override;
    bool AskRetry(const AnsiString& text) override;
    void ProcessMessages() override;
    std::unique_ptr<ITextProgress> OpenProgress(const TProgressRequest& request) override;
    std::optional<TSetupChoice> RunSetup(const TSetupRequest& request) override;
    void RunPreview(TTextPrinter& printer) override;

    ITextDialogs& Dialogs() { return dialogs_; }

private:
    ITextDialogs& dialogs_;
};

}  // namespace nota
