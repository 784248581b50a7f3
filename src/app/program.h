// The program from start to end: the application and its title, the
// single-instance guard, the data module, the main window, the message
// loop, and the shutdown that lets background notices finish first.
#pragma once

#include <functional>

namespace nota {

class TCancelamentoNota;

struct TProgramHooks {
    // Called once the main window is shown (benchmarks end the run here).
    std::function<void(TCancelamentoNota&)> OnWindowShown;
};

int RunProgram(int argc, char** argv, const TProgramHooks& hooks = {});

}  // namespace nota
