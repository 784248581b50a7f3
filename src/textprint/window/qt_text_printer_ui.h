// The engine's user interface on Qt widgets: message boxes and questions
// through the dialog service, the progress, setup and preview windows.
#pragma once

#include "textprint/text_printer_ui.h"
#include "core/dialogs.h"

namespace nota {

class TQtTextPrinterUi : public ITextPrinterUi {
public:
    // Without a service of its own it asks through the process-wide one.
    TQtTextPrinterUi() = default;
    explicit TQtTextPrinterUi(IDialogService& dialogs) : dialogs_(&dialogs) {}

    void ShowMessage(const AnsiString& text, TMessageKind kind) override;
    bool AskRetry(const AnsiString& text) override;
    void ProcessMessages() override;
    std::unique_ptr<ITextProgress> OpenProgress(const TProgressRequest& request) override;
    std::optional<TSetupChoice> RunSetup(const TSetupRequest& request) override;
    void RunPreview(TTextPrinter& printer) override;

    IDialogService& Dialogs() const { return dialogs_ != nullptr ? *dialogs_ : nota::Dialogs(); }

private:
    IDialogService* dialogs_ = nullptr;
};

}  // namespace nota
