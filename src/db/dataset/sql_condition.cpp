/*
 * Inserts an extra condition into a SELECT statement's WHERE clause with one pass over its tokens.
 * Everything before the first SELECT keyword is skipped, and parenthesis depth is tracked from
 * there on. At depth zero the scan records where the first WHERE ends and where the first later
 * clause keyword begins. The text is then rebuilt around those two offsets, and an existing
 * condition is wrapped in parentheses so the new one is ANDed with all of it rather than with only
 * its last OR term.
 */
#include "db/dataset/sql_condition.h"

#include "db/param_lexer.h"

namespace nota {
namespace {

// Compares a word with each later-clause keyword without regard to case, upper-casing ASCII
// letters only. The length check comes first, so a longer word that begins with a keyword never
// matches.
bool StartsLaterClause(std::string_view word) {
    for (const char* k : {"GROUP", "HAVING", "ORDER", "LIMIT", "PROCEDURE", "FOR", "LOCK"}) {
        if (word.size() == std::string_view(k).size()) {
            bool same = true;
            for (size_t i = 0; i < word.size() && same; ++i) {
                char c = word[i];
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                same = c == k[i];
            }
            if (same) return true;
        }
    }
    return false;
}

// Returns the index just past the last byte above a blank. Every byte at or below the space
// character, control characters included, counts as a trailing blank, so an all-blank text gives
// 0.
size_t TrimmedEnd(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return end;
}

}  // namespace

std::string AddWhereCondition(std::string_view sql, std::string_view condition) {
    TSqlLexer lexer(sql);
    bool started = false;  // reading from the first SELECT on
    int depth = 0;
    size_t wherePos = std::string_view::npos;   // just after "WHERE" and its blank
    size_t clausePos = std::string_view::npos;  // where the later clause starts
    for (TSqlToken t = lexer.Next(); t.Kind != TSqlTokenKind::End; t = lexer.Next()) {
        const std::string_view text = lexer.Text(t);
        if (!started) {
            started = IsKeyword(text, t, "SELECT");
            // Depth restarts at 0 on SELECT, so parentheses counted before it have no effect on
            // the scan that follows.
            if (started)
                depth = 0;
            else if (t.Kind == TSqlTokenKind::Symbol && text == "(")
                ++depth;
            else if (t.Kind == TSqlTokenKind::Symbol && text == ")")
                --depth;
            continue;
        }
        if (t.Kind == TSqlTokenKind::Symbol) {
            if (text == "(") ++depth;
            if (text == ")") --depth;
            continue;
        }
        // Only identifier tokens at the outermost level count, so a WHERE or ORDER inside a
        // subquery or function call is passed over.
        if (t.Kind != TSqlTokenKind::Identifier || depth != 0) continue;
        if (wherePos == std::string_view::npos && IsKeyword(text, t, "WHERE")) {
            // The offset ends just after the keyword plus at most one whitespace character, so the
            // opening parenthesis lands where the old condition's text begins. Only the first
            // outer WHERE is taken.
            wherePos = t.Pos + t.Len;
            if (wherePos < sql.size() &&
                (sql[wherePos] == ' ' || sql[wherePos] == '\t' || sql[wherePos] == '\r' || sql[wherePos] == '\n')) {
                ++wherePos;
            }
        } else if (StartsLaterClause(text)) {
            // The scan stops at the first later clause, and its keyword position marks where the
            // inserted text must end.
            clausePos = t.Pos;
            break;
        }
    }
    std::string out;
    out.reserve(sql.size() + condition.size() + 16);
    std::string insert;
    // Example: "SELECT * FROM t ORDER BY a" with condition "x=1" gives "SELECT * FROM t \rWHERE
    // x=1 ORDER BY a".
    if (wherePos == std::string_view::npos) {
        insert = "\rWHERE ";
        insert += condition;
        insert += ' ';
    } else {
        insert = ") AND ";
        insert += condition;
        insert += ' ';
    }
    // With no later clause the insert goes after the text minus its trailing blanks. For example,
    // "SELECT * FROM t WHERE a=1  " becomes "SELECT * FROM t WHERE (a=1) AND x=1 ".
    const size_t at = clausePos == std::string_view::npos ? TrimmedEnd(sql) : clausePos;
    if (wherePos != std::string_view::npos) {
        out.append(sql.substr(0, wherePos));
        out += '(';
        out.append(sql.substr(wherePos, at - wherePos));
    } else {
        out.append(sql.substr(0, at));
    }
    out += insert;
    // The later clause and everything after it are copied unchanged.
    if (clausePos != std::string_view::npos) out.append(sql.substr(clausePos));
    return out;
}

}  // namespace nota
