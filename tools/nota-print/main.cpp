// nota-print FILE.RTX [options]: prints a saved text report, or converts it.
#include <iostream>

#include "print_tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return nota::RunPrintTool(args, std::cout, std::cerr);
}
