/*
 * Turns any exception into one error box under the report's title. Show rethrows the stored
 * exception only to sort it by type, while Run and TApplication::notify catch everything and pass
 * the exception in flight through ShowCurrent. EAbort ends quietly, and an exception not derived
 * from std::exception gets a fixed text.
 */
#include "ui/error_report.h"

#include "core/exceptions.h"

namespace nota {

TErrorReport::TErrorReport(AnsiString title, IDialogService& dialogs, TErrorPreface preface)
    : title_(std::move(title)),
      dialogs_(dialogs),
      preface_(std::move(preface)) {}

void TErrorReport::Show(const std::exception_ptr& error) const {
    AnsiString text;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& e) {
        const AnsiString preface = preface_ ? preface_(e) : AnsiString();
        const AnsiString original = e.what();
        // With preface "X" and what() "Y" the box reads "X", an empty line, then "Y"; an empty
        // what() leaves just "X".
        if (preface.empty())
            text = original;
        else
            text = original.empty() ? preface : preface + "\n\n" + original;
    } catch (...) {
        text = Ansi("A operação não foi concluída.\n\nUnknown error");
    }
    dialogs_.ShowMessage({title_, text, TMsgDlgType::mtError, mbOK, mrOK});
}

void TErrorReport::ShowCurrent() const { Show(std::current_exception()); }

bool TErrorReport::Run(const std::function<void()>& action) const {
    try {
        action();
        return true;
    } catch (...) {
        ShowCurrent();
        return false;
    }
}

TApplication::TApplication(int& argc, char** argv, const TErrorReport& report)
    : QApplication(argc, argv),
      report_(report) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report_.ShowCurrent();
        // Returns true after the box so the event counts as handled and the event loop goes on.
        return true;
    }
}

}  // namespace nota
