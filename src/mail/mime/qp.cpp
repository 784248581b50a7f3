#include "mail/mime/qp.h"

#include <algorithm>

namespace nota {

std::string QuotedPrintableEscape(std::string_view line) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(line.size() + line.size() / 4);
    for (char ch : line) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 32 || b >= 127 || b == '=') {
            out += '=';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::vector<std::string> QuotedPrintableLine(std::string_view line, int maxLineLength) {
    // Below four characters a piece could not hold one escape and its soft break.
    const size_t limit = static_cast<size_t>(std::max(maxLineLength, 4));
    const std::string escaped = QuotedPrintableEscape(line);
    std::string_view rest = escaped;
    std::vector<std::string> pieces;
    while (rest.size() >= limit) {
        const std::string_view window = rest.substr(0, limit);
        const size_t lastEq = window.rfind('=');
        const size_t lastBlank = window.rfind(' ');
        size_t cut = limit;
        if (lastEq != std::string_view::npos) cut = lastEq;
        if (lastBlank != std::string_view::npos && (lastEq == std::string_view::npos || lastBlank > lastEq))
            cut = lastBlank;
        // A cut at the very start would emit an empty piece and never advance;
        // cutting after the window is safe there because no escape can
        // straddle it when the only "=" is at position 0.
        if (cut == 0) cut = limit;
        pieces.emplace_back(std::string(rest.substr(0, cut)) + "=");
        rest.remove_prefix(cut);
    }
    pieces.emplace_back(rest);
    return pieces;
}

}  // namespace nota
