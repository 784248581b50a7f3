// nota-sql: see sql_tool.h.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/core_dumps.h"
#include "sql_tool.h"
#include "terminal_secret.h"

int main(int argc, char** argv) {
    nota::DisableCoreDumps();  // it holds a database password
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A password typed into the command line is copied; the copy in the
    // process's arguments is hidden from other users from here on.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-p", 2) == 0 && argv[i][2] != '\0')
            nota::tools::HideArgumentBytes(argv[i] + 2, std::strlen(argv[i] + 2));
        else if (std::strncmp(argv[i], "--password=", 11) == 0)
            nota::tools::HideArgumentBytes(argv[i] + 11, std::strlen(argv[i] + 11));
    }
    return nota::sqltool::RunSqlTool(args, std::cin, std::cout, std::cerr);
}
