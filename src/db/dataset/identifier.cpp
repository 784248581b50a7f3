/*
 * Wraps names in backquotes when they need them, doubling any backquote inside, and reverses that
 * wrapping.
 */
#include "db/dataset/identifier.h"

namespace nota {
namespace {

bool IsPlainByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#' || c == '@';
}

}  // namespace

std::string QuoteIdentifier(std::string_view name, bool quoteAll) {
    // A leading digit forces quotes, so "1st" becomes `1st`, while an empty name stays empty
    // unless quoteAll.
    bool quote = quoteAll || (!name.empty() && name[0] >= '0' && name[0] <= '9');
    for (char c : name) quote = quote || !IsPlainByte(c);
    if (!quote) return std::string(name);
    std::string out = "`";
    for (char c : name) {
        if (c == '`') out += '`';
        out += c;
    }
    out += '`';
    return out;
}

std::string UnquoteIdentifier(std::string_view name) {
    if (name.size() < 2 || name.front() != '`' || name.back() != '`') return std::string(name);
    std::string out;
    for (size_t i = 1; i + 1 < name.size(); ++i) {
        out += name[i];
        // The i + 2 test keeps the closing backquote out of the pair check: `a``b` gives a`b.
        if (name[i] == '`' && i + 2 < name.size() && name[i + 1] == '`') ++i;
    }
    return out;
}

}  // namespace nota
