// The words of a local filter text: names (plain or in square brackets),
// strings in single quotes with a doubled quote for a quote, numbers with an
// optional sign and the locale's decimal separator, the comparison signs and
// parentheses. Keywords (AND, OR, NOT, ...) come out as plain names; the
// parser tells them apart.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nota {

enum class TFilterTokenKind { End, Name, BracketName, String, Number, Operator, LParen, RParen };

struct TFilterToken {
    TFilterTokenKind Kind = TFilterTokenKind::End;
    std::string Text;   // the name, the string's value, the operator
    double Number = 0;  // the value of a number
};

inline constexpr const char* kIllegalFilter = "Illegal filter expression";
inline constexpr const char* kFilterFieldNotFound = "Field %s not found";

// Every token of `text`, ending with an End token. Raises EDatabaseError
// "Illegal filter expression" for a character that starts no token, a
// string or bracket left open.
std::vector<TFilterToken> TokenizeFilter(std::string_view text, char decimalSeparator);

}  // namespace nota
