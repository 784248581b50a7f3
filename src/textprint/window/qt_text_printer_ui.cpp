/*
 * Puts the engine's user-interface calls on Qt widgets. Messages and the retry question go through
 * the dialog service, and the setup and preview forms run modally over the active window. The
 * progress form is wrapped in an ITextProgress whose lifetime is the dialog's. Cancellation is a
 * flag held by TTextProgressForm, cleared each time a progress opens.
 */
#include "textprint/window/qt_text_printer_ui.h"

#include <QApplication>
#include <memory>

#include "textprint/window/text_preview_form.h"
#include "textprint/window/text_progress_form.h"
#include "textprint/window/text_setup_form.h"

namespace nota {

namespace {

class TQtProgress : public ITextProgress {
public:
    TQtProgress(IDialogService& dialogs, const TProgressRequest& request)
        : form_(std::make_unique<TTextProgressForm>(dialogs, request, QApplication::activeWindow())) {
        // Clears a cancel left by an earlier run before this run's window appears.
        TTextProgressForm::ClearCancelRequest();
        form_->show();
        // Lets the window paint before the engine's work starts.
        QCoreApplication::processEvents();
    }
    // The progress lives exactly as long as this object (the run that
    // opened it); the window it sits over only places it, and a child freed
    // first leaves its parent's list.
    ~TQtProgress() override { form_->hide(); }
    void Step() override { form_->Step(); }
    bool CancelRequested() const override { return TTextProgressForm::CancelRequested(); }

private:
    std::unique_ptr<TTextProgressForm> form_;
};

}  // namespace

void TQtTextPrinterUi::ShowMessage(const AnsiString& text, TMessageKind kind) {
    const TMsgDlgType type = kind == TMessageKind::Information ? TMsgDlgType::mtInformation
                             : kind == TMessageKind::Warning   ? TMsgDlgType::mtWarning
                                                               : TMsgDlgType::mtError;
    // Information and Warning map to their own box types; every other kind is shown as an error.
    Dialogs().ShowMessage({AttentionCaption(), text, type, mbOK, mrOK});
}

bool TQtTextPrinterUi::AskRetry(const AnsiString& text) {
    // Only a Retry answer returns true.
    return Dialogs().ShowMessage({AttentionCaption(), text, TMsgDlgType::mtWarning, mbAbortRetry, mrRetry}) == mrRetry;
}

void TQtTextPrinterUi::ProcessMessages() { QCoreApplication::processEvents(); }

std::unique_ptr<ITextProgress> TQtTextPrinterUi::OpenProgress(const TProgressRequest& request) {
    return std::make_unique<TQtProgress>(Dialogs(), request);
}

std::optional<TSetupChoice> TQtTextPrinterUi::RunSetup(const TSetupRequest& request) {
    TTextSetupForm form(Dialogs(), request, QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    // Lets the closed dialog's area repaint before the engine applies the choice.
    QCoreApplication::processEvents();
    return form.Choice();
}

void TQtTextPrinterUi::RunPreview(TTextPrinter& printer) {
    TTextPreviewForm form(printer, Dialogs(), QApplication::activeWindow());
    // Opened maximized; exec blocks until the preview closes.
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
}

}  // namespace nota
