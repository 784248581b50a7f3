/*
 * Quotes raw text as SQL string literals, doubling quotes and, when the session reads backslashes
 * as escapes, backslashes too; ServerUsesBackslashEscapes supplies that flag from the server.
 */
#include "app/sql_literal.h"

#include "db/connection.h"
#include "db/datasets.h"

namespace nota {

AnsiString QuotedLiteral(std::string_view text, bool backslashEscapes) {
    AnsiString out;
    out.reserve(text.size() + 2);
    out += '\'';
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        else if (c == '\\' && backslashEscapes)
            out += '\\';
        out += c;
    }
    out += '\'';
    return out;
}

AnsiString QuotedLikePattern(std::string_view text, bool backslashEscapes) {
    if (!backslashEscapes) return QuotedLiteral(text, false);
    AnsiString pattern;
    pattern.reserve(text.size());
    for (char c : text) {
        // Doubled here and again by QuotedLiteral: one typed backslash is sent as four, which the
        // literal reads as two and LIKE as one.
        if (c == '\\') pattern += '\\';
        pattern += c;
    }
    return QuotedLiteral(pattern, true);
}

bool ServerUsesBackslashEscapes(TMyConnection& connection) {
    TMyQuery q;
    q.SetConnection(&connection);
    q.SQL().SetText("SELECT @@SESSION.sql_mode");
    q.Open();
    const AnsiString mode = AnsiUpperCase(q.Fields()[0]->AsString());
    return mode.find("NO_BACKSLASH_ESCAPES") == AnsiString::npos;
}

}  // namespace nota
