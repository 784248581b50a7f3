// The application's default error report, in one place: an exception that
// leaves a user action (a click, a key, a timer) or a creation handler is
// shown as a message box with its text under the application title, and the
// program carries on. EAbort is silent.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

#include "core/dialogs.h"
#include "core/text.h"

namespace nota {

// What the program puts before an error's own text (a sentence in the
// operator's language saying what failed and what to check); empty for
// nothing. The report then shows the preface, an empty line and the
// original text unchanged.
using TErrorPreface = std::function<AnsiString(const std::exception& error)>;

class TErrorReport {
public:
    // `title`: the caption of its boxes, the application title. `dialogs`
    // outlives the report.
    TErrorReport(AnsiString title, IDialogService& dialogs, TErrorPreface preface = {});

    const AnsiString& Title() const { return title_; }

    // Shows the exception now in flight (call from a catch block).
    void ShowCurrent() const;
    void Show(const std::exception_ptr& error) const;

    // Runs `action`; an exception it raises is shown and swallowed. Returns
    // whether it ran to its end.
    bool Run(const std::function<void()>& action) const;

private:
    AnsiString title_;
    IDialogService& dialogs_;
    TErrorPreface preface_;
};

// The application object: every event goes through notify, so an exception
// from any slot or event handler ends up in `report` instead of ending the
// program. The report outlives the application.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv, const TErrorReport& report);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    const TErrorReport& report_;
};

}  // namespace nota
