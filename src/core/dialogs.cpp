/*
 * Holds the process-wide dialog service and the two built-in services that answer without a
 * screen. Dialogs() reads an atomic pointer and falls back to one static console service when none
 * is installed. A scope object swaps that pointer and puts the previous one back.
 */
#include "core/dialogs.h"

#include <atomic>
#include <cstdio>

namespace nota {
namespace {

// Null means none is installed. The pointer does not own the service, so an installed service must
// outlive its use.
std::atomic<IDialogService*> g_service{nullptr};

}  // namespace

AnsiString AttentionCaption() { return Ansi("Atenção"); }

TModalResult TConsoleDialogService::ShowMessage(const TMessageRequest& r) {
    // Caption and text are converted from Windows-1252 so the terminal shows them as UTF-8.
    std::fprintf(stderr, "[%s] %s\n", Cp1252ToUtf8(r.Caption).c_str(), Cp1252ToUtf8(r.Text).c_str());
    return r.DefaultButton;
}

bool TConsoleDialogService::InputQuery(const AnsiString&, const AnsiString&, AnsiString&) { return false; }

std::optional<TFileChoice> TConsoleDialogService::SaveFile(const AnsiString&, const std::vector<AnsiString>&,
                                                           const std::string&) {
    return std::nullopt;
}

std::optional<std::string> TConsoleDialogService::OpenFile(const AnsiString&, const std::vector<AnsiString>&,
                                                           const std::string&) {
    return std::nullopt;
}

bool TConsoleDialogService::SetupPrinter(QPrinter&, bool) { return false; }

IDialogService& Dialogs() {
    static TConsoleDialogService console;
    IDialogService* s = g_service.load();
    return s ? *s : console;
}

void SetDialogService(IDialogService* service) { g_service.store(service); }

TModalResult MessageBox(const AnsiString& caption, const AnsiString& text, TMsgDlgType type, unsigned buttons,
                        TModalResult defaultButton) {
    return Dialogs().ShowMessage({caption, text, type, buttons, defaultButton});
}

TModalResult TScriptedDialogService::ShowMessage(const TMessageRequest& request) {
    // Recorded before answering, so Shown() lists boxes answered from the queue and by default
    // alike.
    shown_.push_back(request);
    if (answers_.empty()) return request.DefaultButton;
    const TModalResult r = answers_.front();
    answers_.pop_front();
    return r;
}

// The previous pointer, null included, is read before installing, so nested scopes restore each
// other in reverse order.
TDialogServiceScope::TDialogServiceScope(IDialogService& service) : previous_(g_service.load()) {
    SetDialogService(&service);
}

TDialogServiceScope::~TDialogServiceScope() { SetDialogService(previous_); }

}  // namespace nota
