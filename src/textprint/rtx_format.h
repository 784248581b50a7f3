// The saved report file (".RTX"): nine header lines, then one entry per line
// exactly as the entry list holds it. Lines end in CR LF; text is
// Windows-1252.
//
//   1  << TextPrinter 3.0 - Quorvent Informática >>
//   2  << ESTE  ARQUIVO NÃO DEVE SER EDITADO >>
//   3  number of entries, six digits
//   4  report title
//   5  lines per page, six digits
//   6  columns per page, six digits
//   7  "8" or "6" lines per inch
//   8  default size "F05".."F20"
//   9  default styles: "N" bold, "I" italic, "S" underline, in that order
//
// A store keeps these files for years and they travel between machines, so
// the reader trusts nothing: a file it refuses leaves no trace in the job.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textprint/types.h"

namespace nota {

const AnsiString& RtxFirstLine();
const AnsiString& RtxSecondLine();

constexpr int kRtxMaxEntries = 999999;  // what the six-digit count can say

struct TRtxReport {
    AnsiString title;
    int lines = 66;
    int columns = 80;
    TLinha spacing = TLinha::Seis;
    std::optional<TSize> size;  // none: a code this format does not know
    TStyle styles;
    int declaredCount = 0;
    std::vector<std::string_view> entries;  // views into the parsed bytes
};

// Lines 1 to 9, each ended by CR LF. Line breaks inside the title become
// spaces: the title is one line of the file.
std::string RtxHeader(const AnsiString& title, int count, int lines, int columns, TLinha spacing, TSize size,
                      TStyle styles);

// Reads a whole file's bytes. False, with the message to show in `error`,
// when the file is not a report this program can print; `out` then holds
// nothing useful. A count that differs from the entries found is not an
// error here (the caller warns about it).
bool ParseRtx(std::string_view bytes, TRtxReport& out, AnsiString& error);

}  // namespace nota
