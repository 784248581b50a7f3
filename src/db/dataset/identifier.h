// Table and column names written into statements by the dataset layer: as
// they are when they are plain, between backquotes otherwise.
#pragma once

#include <string>
#include <string_view>

namespace nota {

// Between backquotes when `quoteAll`, when the name starts with a digit, or
// when it holds a character other than A-Z, a-z, 0-9, "_", "$", "#" and "@".
// A backquote inside the name is doubled so the name cannot end early.
std::string QuoteIdentifier(std::string_view name, bool quoteAll = false);

// The name without its backquotes (a doubled backquote inside becomes one).
std::string UnquoteIdentifier(std::string_view name);

}  // namespace nota
