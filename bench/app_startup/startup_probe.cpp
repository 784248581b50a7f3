// The program as the store starts it, ending as soon as its main window is
// shown (by then the connection is open and both tables are read). Exits 3
// when the data module could not open them, so a broken set-up is never
// timed as a fast start.
#include <QApplication>

#include "app/data_module.h"
#include "app/main_window.h"
#include "app/program.h"

int main(int argc, char** argv) {
    nota::TProgramHooks hooks;
    int rc = 0;
    hooks.OnWindowShown = [&rc](nota::TCancelamentoNota& w) {
        if (!w.DM.tbConfiguracao.Active() || !w.DM.tbsetup_i.Active()) rc = 3;
        QApplication::quit();
    };
    const int loop = nota::RunProgram(argc, argv, hooks);
    return rc ? rc : loop;
}
