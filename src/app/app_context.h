// The application's context: what the program learns once at start-up and
// the app layer's components read (the operator, the settings record, where
// message boxes go). The program makes one and hands it to the data module
// and the main window through their constructors; the window's datasets and
// the sale operations reach it through the data module.
#pragma once

#include <exception>
#include <string>

#include "app/settings.h"
#include "core/dialogs.h"
#include "core/text.h"

namespace nota {

class TAppContext {
public:
    // The title of the program's windows and of its error report.
    static constexpr const char* kTitle = "Cancelamento de Notas";

    // `nomeUsuario`: the operator, the second command-line argument,
    // Windows-1252. `dialogs` outlives the context.
    TAppContext(AnsiString nomeUsuario, IDialogService& dialogs);
    TAppContext(const TAppContext&) = delete;
    TAppContext& operator=(const TAppContext&) = delete;

    // NomeUsuario: the operator's name, kept for the life of the process.
    const AnsiString& NomeUsuario() const { return nomeUsuario_; }

    // The settings record: the defaults until the data module loads
    // Admin.ini, read-only afterwards.
    const TAdminSettings& Settings() const { return settings_; }
    // Fills the record from the file at `path`. Raises EAdminSettingsError
    // as LoadAdminSettings does, and the record is then left as it was.
    void LoadSettings(const std::string& path);

    // Where the app layer's message boxes go.
    IDialogService& Dialogs() const { return dialogs_; }
    TModalResult MessageBox(const AnsiString& caption, const AnsiString& text, TMsgDlgType type,
                            unsigned buttons = mbOK, TModalResult defaultButton = mrOK) const;

    // The sentence the error report opens an error with: what failed and
    // what to check, naming the servers of these settings.
    AnsiString ErrorPreface(const std::exception& error) const;

private:
    const AnsiString nomeUsuario_;
    TAdminSettings settings_;
    IDialogService& dialogs_;
};

}  // namespace nota
