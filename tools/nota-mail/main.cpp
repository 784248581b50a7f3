// nota-mail: see mail_tool.h.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/core_dumps.h"
#include "mail_tool.h"
#include "terminal_secret.h"

int main(int argc, char** argv) {
    nota::DisableCoreDumps();  // it holds the relay's password
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A password typed into the command line is copied; the copy in the
    // process's arguments is hidden from other users from here on.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--password=", 11) == 0)
            nota::tools::HideArgumentBytes(argv[i] + 11, std::strlen(argv[i] + 11));
        else if (std::strcmp(argv[i], "--password") == 0 && i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
            nota::tools::HideArgumentBytes(argv[i + 1], std::strlen(argv[i + 1]));
    }
    return nota::mailtool::RunMailTool(args, std::cout, std::cerr);
}
