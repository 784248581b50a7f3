// The work of nota-print, apart from main() so the options are one function.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace nota {

// Exit codes: 0 done, 1 wrong usage, 2 the file, the printer or the output
// failed (the reason is on `err`).
int RunPrintTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace nota
