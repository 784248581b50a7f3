// The MySQL lexer the dataset layer reads statement texts with: strings in
// single or double quotes (a quote after an odd number of backslashes does
// not end them), names in backquotes, block comments, and line comments that
// start with "#" or with "--" and a blank. It finds the ":name" parameters of
// a statement and the clause keywords a condition is added before.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nota {

enum class TSqlTokenKind {
    Blank,       // spaces, tabs, line breaks
    Identifier,  // names and keywords: letters, digits, "_", "$", bytes above 127
    Number,      // digits only
    String,      // '...' or "...", quotes included
    QuotedName,  // `...`, backquotes included
    Comment,     // /* ... */, # ..., -- ...
    Symbol,      // any other single byte
    End,
};

struct TSqlToken {
    TSqlTokenKind Kind = TSqlTokenKind::End;
    size_t Pos = 0;
    size_t Len = 0;
};

class TSqlLexer {
public:
    explicit TSqlLexer(std::string_view text) : text_(text) {}
    TSqlToken Next();
    std::string_view Text(const TSqlToken& token) const { return text_.substr(token.Pos, token.Len); }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// A keyword token of any case: an identifier equal to `word` without regard to case.
bool IsKeyword(std::string_view tokenText, const TSqlToken& token, std::string_view word);

// A statement with its parameters replaced by "?": the placeholders' byte
// offsets in Text and the parameter name of each, in order of appearance.
struct TParsedSql {
    std::string Text;
    std::vector<size_t> Placeholders;
    std::vector<std::string> Names;
};

// Finds the parameters: ":" followed by a name, a number or a keyword; ":@"
// and a name (the parameter is "@name"); ":" and a name in double quotes or
// backquotes (the name without them). Anything else after a ":" stays as
// written, and strings and comments are never looked into.
TParsedSql ParseSqlParams(std::string_view sql);

}  // namespace nota
