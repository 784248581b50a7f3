// nota-reprint: prints or saves one sale as the program's "&Imprimir Venda"
// would, without the window: the receipt roll (saved as .rtx, .prn, .txt or
// .pdf by the output's extension) or the A4 report (saved as PDF), or either
// sent to a printer. The store comes from Admin.ini as the program reads it.
//
// Exit codes: 0 done; 1 bad command line; 2 the sale, the database, the
// output or the printer failed (the reason is on stderr).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace nota {

int RunReprintTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace nota
