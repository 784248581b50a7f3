/*
 * Out-of-line members of the application context: message boxes go to the dialog service, and
 * error prefaces go to the error-text function along with the stored settings.
 */
#include "app/app_context.h"

#include "app/error_texts.h"

namespace nota {

TAppContext::TAppContext(AnsiString nomeUsuario, IDialogService& dialogs)
    : nomeUsuario_(std::move(nomeUsuario)),
      dialogs_(dialogs) {}

// The record is assigned only after LoadAdminSettings returns, so a raised error leaves the
// earlier record untouched.
void TAppContext::LoadSettings(const std::string& path) { settings_ = LoadAdminSettings(path); }

TModalResult TAppContext::MessageBox(const AnsiString& caption, const AnsiString& text, TMsgDlgType type,
                                     unsigned buttons, TModalResult defaultButton) const {
    return dialogs_.ShowMessage({caption, text, type, buttons, defaultButton});
}

AnsiString TAppContext::ErrorPreface(const std::exception& error) const { return nota::ErrorPreface(error, settings_); }

}  // namespace nota
