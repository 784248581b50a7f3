// cancelamento-notas OPERATOR-ARGS...: the suite starts the module with the
// operator's name as the second argument.
#include "app/program.h"
#include "core/core_dumps.h"

int main(int argc, char** argv) {
    nota::DisableCoreDumps();
    return nota::RunProgram(argc, argv);
}
