// Folding of long header lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nota {

// Splits a header line into the lines that carry it. While the rest is
// `maxLineLength` characters or longer it breaks, within its first
// `maxLineLength` characters, after the last ";" of a "; ", else after the
// last "," of a ", ", else before the last blank; a break point at the very
// start does not count. With none of them the rest breaks before its first
// blank after the first character, or stays whole. Every continuation line
// starts with the blank it was cut at. An empty line gives no lines.
std::vector<std::string> FoldHeaderLine(std::string_view line, int maxLineLength);

}  // namespace nota
