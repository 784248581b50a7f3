#include "core/dialogs.h"

#include <atomic>
#include <cstdio>

namespace nota {
namespace {

class ConsoleDialogs : public IDialogService {
public:
    TModalResult ShowMessage(const TMessageRequest& r) override {
        std::fprintf(stderr, "[%s] %s\n", Cp1252ToUtf8(r.Caption).c_str(), Cp1252ToUtf8(r.Text).c_str());
        return r.DefaultButton;
    }
};

std::atomic<IDialogService*> g_service{nullptr};

}  // namespace

IDialogService& Dialogs() {
    static ConsoleDialogs console;
    IDialogService* s = g_service.load();
    return s ? *s : console;
}

void SetDialogService(IDialogService* service) { g_service.store(service); }

TModalResult MessageBox(const AnsiString& caption, const AnsiString& text, TMsgDlgType type, unsigned buttons,
                        TModalResult defaultButton) {
    return Dialogs().ShowMessage({caption, text, type, buttons, defaultButton});
}

TModalResult TScriptedDialogService::ShowMessage(const TMessageRequest& request) {
    shown_.push_back(request);
    if (answers_.empty()) return request.DefaultButton;
    const TModalResult r = answers_.front();
    answers_.pop_front();
    return r;
}

TDialogServiceScope::TDialogServiceScope(IDialogService& service) : previous_(g_service.load()) {
    SetDialogService(&service);
}

TDialogServiceScope::~TDialogServiceScope() { SetDialogService(previous_); }

}  // namespace nota
