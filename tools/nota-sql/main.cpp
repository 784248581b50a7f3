// nota-sql: see sql_tool.h.
#include <iostream>
#include <string>
#include <vector>

#include "sql_tool.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return nota::sqltool::RunSqlTool(args, std::cin, std::cout, std::cerr);
}
