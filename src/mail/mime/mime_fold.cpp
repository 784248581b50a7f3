#include "mail/mime/mime_fold.h"

#include <algorithm>

namespace nota {
namespace {

// Position of the last `what` in `window`, or npos; position 0 counts as not
// found, because a cut there would make no progress.
size_t LastAfterStart(std::string_view window, std::string_view what) {
    const size_t p = window.rfind(what);
    return p == 0 ? std::string_view::npos : p;
}

}  // namespace

std::vector<std::string> FoldHeaderLine(std::string_view line, int maxLineLength) {
    const size_t limit = static_cast<size_t>(std::max(maxLineLength, 1));
    std::vector<std::string> out;
    std::string_view rest = line;
    while (!rest.empty()) {
        if (rest.size() < limit) {
            out.emplace_back(rest);
            break;
        }
        const std::string_view window = rest.substr(0, limit);
        size_t cut;
        if (size_t p = LastAfterStart(window, "; "); p != std::string_view::npos) {
            cut = p + 1;
        } else if (p = LastAfterStart(window, ", "); p != std::string_view::npos) {
            cut = p + 1;
        } else if (p = LastAfterStart(window, " "); p != std::string_view::npos) {
            cut = p;
        } else {
            cut = std::min(rest.find(' ', 1), rest.size());
        }
        out.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut);
    }
    return out;
}

}  // namespace nota
