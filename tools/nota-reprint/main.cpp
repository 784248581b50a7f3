// nota-reprint SALE (--receipt | --a4) (OUT | --printer NAME) [--config FILE]
#include <iostream>

#include "core/core_dumps.h"
#include "reprint_tool.h"

int main(int argc, char** argv) {
    nota::DisableCoreDumps();  // it reads the database password
    std::vector<std::string> args(argv + 1, argv + argc);
    return nota::RunReprintTool(args, std::cout, std::cerr);
}
