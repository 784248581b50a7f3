/*
 * Turns a filter text into tokens: Next reads one token from the current position, and
 * TokenizeFilter collects tokens up to and including the End token. Bytes at or below a blank
 * separate tokens; bracketed names and quoted strings keep their inner text as written. Every
 * lexical error raises EDatabaseError with kIllegalFilter.
 */
#include "db/dataset/filter_lexer.h"

#include <charconv>

#include "db/wire/errors.h"

namespace nota {
namespace {

[[noreturn]] void Illegal() { throw EDatabaseError(kIllegalFilter); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsName(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes at or above 0x80 start and continue names, so multi-byte text in names passes through
    // unchanged.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || u >= 0x80;
}

bool ContinuesName(char c) { return StartsName(c) || IsDigit(c) || c == '$' || c == '#' || c == '@'; }

class Lexer {
public:
    Lexer(std::string_view text, char decimalSeparator) : text_(text), dec_(decimalSeparator) {}

    TFilterToken Next() {
        while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') ++pos_;
        TFilterToken t;
        if (pos_ >= text_.size()) return t;
        const char c = text_[pos_];
        if (StartsName(c)) {
            const size_t start = pos_;
            while (pos_ < text_.size() && ContinuesName(text_[pos_])) ++pos_;
            t.Kind = TFilterTokenKind::Name;
            t.Text = std::string(text_.substr(start, pos_ - start));
        } else if (c == '[') {
            // The first "]" ends the name, so a bracketed name cannot hold "]"; "[]" is refused as
            // empty.
            const size_t end = text_.find(']', pos_ + 1);
            if (end == std::string_view::npos || end == pos_ + 1) Illegal();
            t.Kind = TFilterTokenKind::BracketName;
            t.Text = std::string(text_.substr(pos_ + 1, end - pos_ - 1));
            pos_ = end + 1;
        } else if (c == '\'') {
            t.Kind = TFilterTokenKind::String;
            t.Text = String();
        } else if (StartsNumber()) {
            t.Kind = TFilterTokenKind::Number;
            t.Number = Number();
        } else if (c == '(' || c == ')') {
            t.Kind = c == '(' ? TFilterTokenKind::LParen : TFilterTokenKind::RParen;
            ++pos_;
        } else if (c == '=' || c == '<' || c == '>') {
            t.Kind = TFilterTokenKind::Operator;
            t.Text = std::string(1, c);
            ++pos_;
            // Only "<=", ">=" and "<>" take a second character; "=" stands alone, and "=<" reads
            // as two operators.
            if (c != '=' && pos_ < text_.size() && (text_[pos_] == '=' || (c == '<' && text_[pos_] == '>'))) {
                t.Text += text_[pos_++];
            }
        } else {
            Illegal();
        }
        return t;
    }

private:
    bool DigitAt(size_t i) const { return i < text_.size() && IsDigit(text_[i]); }

    // A digit, or the decimal separator before a digit, optionally after a sign.
    bool StartsNumber() const {
        size_t i = pos_;
        if (text_[i] == '-' || text_[i] == '+') ++i;
        return DigitAt(i) || (i < text_.size() && text_[i] == dec_ && DigitAt(i + 1));
    }

    double Number() {
        std::string digits;
        if (text_[pos_] == '-' || text_[pos_] == '+') {
            if (text_[pos_] == '-') digits += '-';
            ++pos_;
        }
        while (DigitAt(pos_)) digits += text_[pos_++];
        if (pos_ < text_.size() && text_[pos_] == dec_ && DigitAt(pos_ + 1)) {
            // The locale's separator is replaced by "." so from_chars reads the digits alike in
            // every locale; "3,25" with "," as separator yields 3.25.
            digits += '.';
            ++pos_;
            while (DigitAt(pos_)) digits += text_[pos_++];
        }
        // A number runs into a name or another separator: "12abc", "1,5,6".
        if (pos_ < text_.size() && (ContinuesName(text_[pos_]) || text_[pos_] == dec_)) Illegal();
        double value = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // A number too large for a double makes from_chars report an error, and the text is
        // refused.
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) Illegal();
        return value;
    }

    std::string String() {
        std::string out;
        ++pos_;
        for (;;) {
            // Text ending before the closing quote leaves the string open, which is illegal.
            if (pos_ >= text_.size()) Illegal();
            const char c = text_[pos_++];
            if (c != '\'') {
                out += c;
            } else if (pos_ < text_.size() && text_[pos_] == '\'') {
                out += '\'';
                ++pos_;
            } else {
                return out;
            }
        }
    }

    std::string_view text_;
    char dec_;
    size_t pos_ = 0;
};

}  // namespace

std::vector<TFilterToken> TokenizeFilter(std::string_view text, char decimalSeparator) {
    Lexer lexer(text, decimalSeparator);
    std::vector<TFilterToken> out;
    for (;;) {
        out.push_back(lexer.Next());
        if (out.back().Kind == TFilterTokenKind::End) return out;
    }
}

}  // namespace nota
