/*
 * Parses IndexFieldNames text into sort entries. A Reader walks the text by position and yields
 * names, while ParseIndexFieldNames reads one entry per pass: a name, then direction and
 * comparison words up to a separator or the end. Each entry starts ascending and case-sensitive
 * until its words change that. Malformed text raises Exception with kInvalidIndexFieldNames.
 */
#include "db/dataset/index_fields.h"

#include "core/exceptions.h"
#include "core/text.h"

namespace nota {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsSeparator(char c) { return c == ';' || c == ','; }

[[noreturn]] void Invalid() { throw Exception(kInvalidIndexFieldNames); }

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    void SkipBlanks() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    }
    bool AtEnd() const { return pos_ >= text_.size(); }
    // Callers check AtEnd first, as Peek itself does not check the position.
    char Peek() const { return text_[pos_]; }
    void Skip() { ++pos_; }

    // A name: quoted, bracketed, or a run of characters up to a blank or a
    // separator.
    std::string Name() {
        const char open = Peek();
        // A bracket closes with "]", a quote with itself; the first closing character ends the
        // name, so there is no escaping, and an empty quoted name is refused.
        const char close = open == '[' ? ']' : open;
        if (open == '"' || open == '\'' || open == '`' || open == '[') {
            ++pos_;
            const size_t end = text_.find(close, pos_);
            if (end == std::string_view::npos) Invalid();
            std::string name(text_.substr(pos_, end - pos_));
            pos_ = end + 1;
            if (name.empty()) Invalid();
            return name;
        }
        const size_t start = pos_;
        while (pos_ < text_.size() && !IsBlank(text_[pos_]) && !IsSeparator(text_[pos_])) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

std::vector<TIndexFieldEntry> ParseIndexFieldNames(std::string_view text) {
    std::vector<TIndexFieldEntry> entries;
    Reader r(text);
    for (;;) {
        r.SkipBlanks();
        while (!r.AtEnd() && (IsSeparator(r.Peek()) || IsBlank(r.Peek()))) r.Skip();
        if (r.AtEnd()) break;
        TIndexFieldEntry entry;
        entry.Name = r.Name();
        bool direction = false;
        bool mode = false;
        for (;;) {
            r.SkipBlanks();
            if (r.AtEnd() || IsSeparator(r.Peek())) break;
            // Only a bare word can be a keyword; a second name is an error.
            const char c = r.Peek();
            if (c == '"' || c == '\'' || c == '`' || c == '[') Invalid();
            const std::string word = UpperCase(r.Name());
            // Each kind of word is taken once: "A CS DESC" is valid in either order, "A ASC DESC"
            // is refused.
            if ((word == "ASC" || word == "DESC") && !direction) {
                direction = true;
                entry.Descending = word == "DESC";
            } else if ((word == "CIS" || word == "CS" || word == "BIN") && !mode) {
                mode = true;
                entry.Mode = word == "CIS"  ? TSortCaseMode::CaseInsensitive
                             : word == "CS" ? TSortCaseMode::CaseSensitive
                                            : TSortCaseMode::Binary;
            } else {
                Invalid();
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace nota
