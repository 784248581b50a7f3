// nota-mail: see mail_tool.h.
#include <iostream>
#include <string>
#include <vector>

#include "mail_tool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return nota::mailtool::RunMailTool(args, std::cout, std::cerr);
}
