#include "ui/error_report.h"

#include "core/dialogs.h"
#include "core/exceptions.h"

namespace nota {
namespace {

AnsiString& Title() {
    static AnsiString title;
    return title;
}

}  // namespace

void SetApplicationTitle(const AnsiString& title) { Title() = title; }
const AnsiString& ApplicationTitle() { return Title(); }

void ShowException(const std::exception_ptr& error) {
    AnsiString text;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "Unknown error";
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
