/*
 * Splits MySQL statement text into byte tokens, one token for each call to Next, and rewrites
 * ":name" parameters as "?" markers. The lexer holds only a view of the text and a position, so
 * the text must outlive the lexer, and each token is an offset and length into that text.
 * ParseSqlParams first tokenizes the whole statement. It then looks for ":" symbols followed by
 * name tokens and copies the stretches of source between them unchanged, so strings and comments
 * are never split.
 */
#include "db/param_lexer.h"

#include "core/text.h"

namespace nota {
namespace {

// Bytes 0x80 and above count as name bytes, so non-ASCII letters stay inside an identifier.
bool IsNameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c >= 0x80;
}

bool IsBlankByte(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

// Once the text is used up, the token keeps its default End kind, with Pos at the end of the text.
// Every other token covers at least one byte, so a loop that runs until End always stops.
TSqlToken TSqlLexer::Next() {
    TSqlToken t;
    t.Pos = pos_;
    const size_t n = text_.size();
    if (pos_ >= n) return t;
    const unsigned char c = text_[pos_];
    size_t end = pos_ + 1;
    if (IsBlankByte(c)) {
        t.Kind = TSqlTokenKind::Blank;
        while (end < n && IsBlankByte(text_[end])) ++end;
    } else if (c == '\'' || c == '"' || c == '`') {
        t.Kind = c == '`' ? TSqlTokenKind::QuotedName : TSqlTokenKind::String;
        // Backslashes escape inside strings only; a backquoted name ends at
        // the next backquote (a doubled one continues the name).
        int backslashes = 0;
        // This counts the backslashes just before a quote. In 'a\\' the second quote ends the
        // string because two backslashes is an even count, while in 'a\'b' the string goes on past
        // \'. An unclosed string runs to the end of the text.
        while (end < n) {
            const char d = text_[end++];
            if (c != '`' && d == '\\') {
                ++backslashes;
                continue;
            }
            if (d == static_cast<char>(c) && backslashes % 2 == 0) break;
            backslashes = 0;
        }
    } else if (c == '/' && pos_ + 1 < n && text_[pos_ + 1] == '*') {
        t.Kind = TSqlTokenKind::Comment;
        // An unclosed block comment runs to the end of the text.
        const size_t close = text_.find("*/", pos_ + 2);
        end = close == std::string_view::npos ? n : close + 2;
    } else if (c == '#' || (c == '-' && pos_ + 2 < n && text_[pos_ + 1] == '-' && IsBlankByte(text_[pos_ + 2]))) {
        t.Kind = TSqlTokenKind::Comment;
        while (end < n && text_[end] != '\n') ++end;
    } else if (IsNameByte(c)) {
        // A token is a Number only when every byte is a digit. "12ab" and "1e5" are Identifiers,
        // and "1.5" is Number, Symbol, Number.
        bool digits = c >= '0' && c <= '9';
        while (end < n && IsNameByte(text_[end])) {
            digits = digits && text_[end] >= '0' && text_[end] <= '9';
            ++end;
        }
        t.Kind = digits ? TSqlTokenKind::Number : TSqlTokenKind::Identifier;
    } else {
        // A symbol is always a single byte, so "::" gives two Symbol tokens.
        t.Kind = TSqlTokenKind::Symbol;
    }
    t.Len = end - pos_;
    pos_ = end;
    return t;
}

// tokenText must be the text of token itself. The comparison is made only against Identifier
// tokens.
bool IsKeyword(std::string_view tokenText, const TSqlToken& token, std::string_view word) {
    return token.Kind == TSqlTokenKind::Identifier && SameText(tokenText, word);
}

TParsedSql ParseSqlParams(std::string_view sql) {
    TParsedSql out;
    out.Text.reserve(sql.size());
    TSqlLexer lexer(sql);
    std::vector<TSqlToken> tokens;
    // All tokens are collected first so that the scan below can look up to two tokens ahead of a
    // ':'.
    for (TSqlToken t = lexer.Next(); t.Kind != TSqlTokenKind::End; t = lexer.Next()) tokens.push_back(t);
    size_t copied = 0;  // bytes of `sql` already in out.Text
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSqlToken& t = tokens[i];
        // A ':' that is the last token of the text stays as written.
        if (t.Kind != TSqlTokenKind::Symbol || sql[t.Pos] != ':' || i + 1 >= tokens.size()) continue;
        const TSqlToken& next = tokens[i + 1];
        std::string name;
        size_t last = i + 1;  // the last token that belongs to the parameter
        if (next.Kind == TSqlTokenKind::Identifier || next.Kind == TSqlTokenKind::Number) {
            // Number tokens are accepted as names, so ":1" is a parameter named "1".
            name = std::string(lexer.Text(next));
        } else if (next.Kind == TSqlTokenKind::Symbol && sql[next.Pos] == '@' && i + 2 < tokens.size() &&
                   (tokens[i + 2].Kind == TSqlTokenKind::Identifier || tokens[i + 2].Kind == TSqlTokenKind::Number)) {
            // The "@" is a Symbol token of its own, so ":@x" spans three tokens and gives the name
            // "@x".
            name = "@" + std::string(lexer.Text(tokens[i + 2]));
            last = i + 2;
        } else if ((next.Kind == TSqlTokenKind::QuotedName ||
                    (next.Kind == TSqlTokenKind::String && sql[next.Pos] == '"')) &&
                   next.Len >= 2 && sql[next.Pos + next.Len - 1] == sql[next.Pos]) {
            name = std::string(sql.substr(next.Pos + 1, next.Len - 2));
        } else {
            continue;
        }
        // Placeholders records offsets in out.Text, not in sql. For "a=:x and b=:y" the text
        // becomes "a=? and b=?" with offsets 2 and 10.
        out.Text.append(sql, copied, t.Pos - copied);
        out.Placeholders.push_back(out.Text.size());
        out.Text += '?';
        out.Names.push_back(std::move(name));
        // This skips the ':' and the name tokens in the copy. Setting i to last makes the scan
        // resume after the parameter.
        copied = tokens[last].Pos + tokens[last].Len;
        i = last;
    }
    // This copies whatever follows the last parameter, or the whole statement when it has no
    // parameters.
    out.Text.append(sql, copied, std::string_view::npos);
    return out;
}

}  // namespace nota
