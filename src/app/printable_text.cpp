/*
 * Builds a new string, dropping each control byte and keeping every other byte in order.
 */
#include "app/printable_text.h"

namespace nota {

AnsiString PrintableText(std::string_view text) {
    AnsiString out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The byte is compared unsigned, so bytes 128 and up, like accented letters, are kept
        // instead of reading as negative.
        if (byte >= 32 && byte != 127) out += c;
    }
    return out;
}

}  // namespace nota
