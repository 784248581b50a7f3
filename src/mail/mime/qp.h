// Quoted-printable for the lines of a MIME body.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nota {

// Escapes one line: every byte 0..31, 127..255 and "=" becomes "=" and two
// upper-case hexadecimal digits; everything else stays.
std::string QuotedPrintableEscape(std::string_view line);

// Escapes one line and splits it into output lines. While the rest is
// `maxLineLength` characters or longer it is cut just before the later of the
// last "=" and the last blank among its first `maxLineLength` characters (or
// after them when neither is there), and the piece gets "=" as a soft break.
// The last piece may be empty when the cut fell at the very end.
std::vector<std::string> QuotedPrintableLine(std::string_view line, int maxLineLength);

}  // namespace nota
