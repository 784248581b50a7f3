// The application's default error report, in one place: an exception that
// leaves a user action (a click, a key, a timer) or a creation handler is
// shown as a message box with its text under the application title, and the
// program carries on. EAbort is silent.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

#include "core/text.h"

namespace nota {

// The application title the report shows its boxes under.
void SetApplicationTitle(const AnsiString& title);
const AnsiString& ApplicationTitle();

// What the program puts before an error's own text (a sentence in the
// operator's language saying what failed and what to check); empty for
// nothing. The report then shows the preface, an empty line and the
// original text unchanged.
using TErrorPreface = std::function<AnsiString(const std::exception& error)>;
void SetErrorPreface(TErrorPreface preface);

// Shows the exception now in flight (call from a catch block).
void ShowCurrentException();
void ShowException(const std::exception_ptr& error);

// Runs `action`; an exception it raises is shown and swallowed. Returns
// whether it ran to its end.
bool RunReportingErrors(const std::function<void()>& action);

// The application object: every event goes through notify, so an exception
// from any slot or event handler ends up in the report instead of ending
// the program.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace nota
