// The dialog service on the screen: a modal QMessageBox with the caption,
// icon, buttons and default button asked for, the input, file and printer
// dialogs, each over the window that is active.
#pragma once

#include "core/dialogs.h"

namespace nota {

class TQtDialogService : public IDialogService {
public:
    TModalResult ShowMessage(const TMessageRequest& request) override;
    bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) override;
    std::optional<TFileChoice> SaveFile(const AnsiString& caption, const std::vector<AnsiString>& filters,
                                        const std::string& initialPath) override;
    std::optional<std::string> OpenFile(const AnsiString& caption, const std::vector<AnsiString>& filters,
                                        const std::string& initialPath) override;
    bool SetupPrinter(QPrinter& printer, bool printing) override;
};

}  // namespace nota
