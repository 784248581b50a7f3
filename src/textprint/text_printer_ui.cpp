/*
 * Gives the printer engine a console user interface. Messages go to standard error, converted from
 * Windows-1252 to UTF-8. Retry questions are always declined, progress never asks to cancel, and
 * setup hands back the request's own values. DefaultTextPrinterUi returns one shared instance.
 */
#include "textprint/text_printer_ui.h"

#include <cstdio>

namespace nota {

namespace {

class TNoProgress : public ITextProgress {
public:
    void Step() override {}
    bool CancelRequested() const override { return false; }
};

}  // namespace

void TConsoleTextPrinterUi::ShowMessage(const AnsiString& text, TMessageKind) {
    std::fprintf(stderr, "%s\n", Cp1252ToUtf8(text).c_str());
}

bool TConsoleTextPrinterUi::AskRetry(const AnsiString& text) {
    ShowMessage(text, TMessageKind::Warning);
    return false;
}

std::unique_ptr<ITextProgress> TConsoleTextPrinterUi::OpenProgress(const TProgressRequest&) {
    return std::make_unique<TNoProgress>();
}

std::optional<TSetupChoice> TConsoleTextPrinterUi::RunSetup(const TSetupRequest& r) {
    TSetupChoice c;
    c.model = r.model;
    // All pages is chosen only when the range is exactly 1 to 9999, the range ApplySetup writes
    // for all pages.
    c.allPages = r.firstPage == 1 && r.lastPage == 9999;
    c.firstPage = std::to_string(r.firstPage);
    c.lastPage = std::to_string(r.lastPage);
    c.copies = std::to_string(r.copies);
    c.preview = r.preview;
    return c;
}

ITextPrinterUi& DefaultTextPrinterUi() {
    static TConsoleTextPrinterUi console;
    return console;
}

}  // namespace nota
