/*
 * Keeps statement text as a list of lines; each edit replaces or extends the list and then calls
 * Changed, which runs OnChange when one is set.
 */
#include "db/dataset/dataset_sql_strings.h"

namespace nota {

void TSQLStrings::Clear() {
    lines_.clear();
    Changed();
}

void TSQLStrings::Add(std::string_view line) {
    lines_.emplace_back(line);
    Changed();
}

void TSQLStrings::SetText(std::string_view text) {
    lines_.clear();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines_.emplace_back(text.substr(start, i - start));
        // CR LF counts as one break, so "a\r\nb" gives the lines "a" and "b" with no empty line
        // between.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines_.emplace_back(text.substr(start));
    Changed();
}

std::string TSQLStrings::Text() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line;
        out += "\r\n";
    }
    return out;
}

}  // namespace nota
