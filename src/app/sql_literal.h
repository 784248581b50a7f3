// Typed text placed into a statement as a string literal that the server
// reads back byte for byte. Doubling single quotes is not enough on a server
// that treats the backslash as an escape character inside literals (the
// default): a trailing backslash would swallow the closing quote and let the
// rest of the text become part of the statement. So the backslash is
// doubled too, unless the session runs with NO_BACKSLASH_ESCAPES, where a
// doubled backslash would be searched for as two.
#pragma once

#include <string_view>

#include "core/text.h"

namespace nota {

class TMyConnection;

// `text` in single quotes, quotes doubled, backslashes doubled when
// `backslashEscapes`.
AnsiString QuotedLiteral(std::string_view text, bool backslashEscapes);

// The same for the right-hand side of LIKE, which reads the backslash as
// its own escape character once more while the server uses backslash
// escapes (without them LIKE has no escape character). A typed backslash
// matches a backslash; % and _ stay wildcards.
AnsiString QuotedLikePattern(std::string_view text, bool backslashEscapes);

// Whether the server reads backslashes in literals as escapes on this
// connection: asks the session's sql_mode.
bool ServerUsesBackslashEscapes(TMyConnection& connection);

}  // namespace nota
