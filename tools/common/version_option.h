// --version, answered alike by every support tool: "NAME VERSION" on
// standard output, so IT can tell which release a register runs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "nota_version.h"

namespace nota {

// True when the command line is just "--version"; the version has then been
// printed and the tool ends with 0 without touching anything else.
inline bool AnswerVersion(const std::vector<std::string>& args, const char* tool, std::ostream& out) {
    if (args.size() != 1 || args[0] != "--version") return false;
    out << tool << ' ' << kVersion << '\n';
    return true;
}

}  // namespace nota
