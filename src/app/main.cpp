// cancelamento-notas OPERATOR-ARGS...: the suite starts the module with the
// operator's name as the second argument.
#include "app/program.h"

int main(int argc, char** argv) { return nota::RunProgram(argc, argv); }
