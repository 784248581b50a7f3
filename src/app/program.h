// The program from start to end: the application and its title, the
// single-instance guard, the data module, the main window, the message
// loop, and the shutdown that lets background notices finish first.
#pragma once

#include <functional>

class QCoreApplication;

namespace nota {

class TCancelamentoNota;

struct TProgramHooks {
    // Called once the main window is shown (benchmarks end the run here).
    std::function<void(TCancelamentoNota&)> OnWindowShown;
};

int RunProgram(int argc, char** argv, const TProgramHooks& hooks = {});

// The program's language for what Qt and the error report show: Qt's own
// texts in Brazilian Portuguese, and every error opened by a Portuguese
// sentence of what failed and what to check (tests set up the same).
void SetUpOperatorTexts(QCoreApplication& app);

}  // namespace nota
