#include "ui/error_report.h"

#include "core/dialogs.h"
#include "core/exceptions.h"

namespace nota {
namespace {

AnsiString& Title() {
    static AnsiString title;
    return title;
}

TErrorPreface& Preface() {
    static TErrorPreface preface;
    return preface;
}

AnsiString Prefaced(const std::exception& e) {
    AnsiString preface = Preface() ? Preface()(e) : AnsiString();
    if (preface.empty()) return e.what();
    const AnsiString original = e.what();
    return original.empty() ? preface : preface + "\n\n" + original;
}

}  // namespace

void SetApplicationTitle(const AnsiString& title) { Title() = title; }
const AnsiString& ApplicationTitle() { return Title(); }
void SetErrorPreface(TErrorPreface preface) { Preface() = std::move(preface); }

void ShowException(const std::exception_ptr& error) {
    AnsiString text;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& e) {
        text = Prefaced(e);
    } catch (...) {
        text = Ansi("A operação não foi concluída.\n\nUnknown error");
    }
    MessageBox(ApplicationTitle(), text, TMsgDlgType::mtError);
}

void ShowCurrentException() { ShowException(std::current_exception()); }

bool RunReportingErrors(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return true;
    }
}

}  // namespace nota
