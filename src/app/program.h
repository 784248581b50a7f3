// The program from start to end: the application's context, the application
// and its title, the single-instance guard, the data module, the main
// window, the message loop, and the shutdown that lets background notices
// finish first.
#pragma once

#include <functional>

#include "ui/error_report.h"

namespace nota {

class TAppContext;
class TCancelamentoNota;

struct TProgramHooks {
    // Called once the main window is shown (benchmarks end the run here).
    std::function<void(TCancelamentoNota&)> OnWindowShown;
};

int RunProgram(int argc, char** argv, const TProgramHooks& hooks = {});

// The program's error report: boxes under the application title, on the
// context's dialogs, every error opened by a Portuguese sentence of what
// failed and what to check, naming the servers of the context's settings
// (tests report the same way).
TErrorReport ErrorReportOf(const TAppContext& app);

}  // namespace nota
