#include "mail/mime/mime_header_word.h"

#include "core/text.h"
#include "mail/mime/charset_convert.h"

namespace nota {
namespace {

bool IsSpecial(unsigned char b) {
    return b < 0x20 || b >= 0x7F || b == '"' || b == '(' || b == ')' || b == ',' || b == '/' ||
           (b >= ':' && b <= '@') || (b >= '[' && b <= ']');
}

// The length at which a word is closed at its next blank.
constexpr size_t kWordLength = 32;

}  // namespace

bool NeedsEncoding(std::string_view text) {
    for (char ch : text)
        if (IsSpecial(static_cast<unsigned char>(ch))) return true;
    return false;
}

std::string EncodeHeaderWord(std::string_view text, TMimeChar from, TMimeChar to) {
    if (!NeedsEncoding(text)) return std::string(text);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (char ch : TranscodeText(text, from, to)) {
        const auto b = static_cast<unsigned char>(ch);
        if (IsSpecial(b) || b == '_') {
            escaped += '=';
            escaped += kHex[b >> 4];
            escaped += kHex[b & 15];
        } else {
            escaped += ch;
        }
    }
    const std::string prefix = "=?" + CharsetName(to) + "?Q?";
    std::string out;
    std::string chunk;
    auto emit = [&] {
        if (!out.empty()) out += ' ';
        out += prefix + chunk + "?=";
        chunk.clear();
    };
    for (char ch : escaped) {
        if (ch == ' ') {
            chunk += '_';
            if (chunk.size() > kWordLength) emit();
        } else {
            chunk += ch;
        }
    }
    if (!chunk.empty()) emit();
    return out;
}

std::string EncodeAddress(std::string_view text, TMimeChar from, TMimeChar to) {
    const std::string name = DisplayNamePart(text);
    const std::string address = AddressPart(text);
    if (name.empty()) return address;
    return "\"" + EncodeHeaderWord(name, from, to) + "\" <" + address + ">";
}

std::string AddressPart(std::string_view text) {
    const size_t lt = text.find('<');
    if (lt != std::string_view::npos) text.remove_prefix(lt + 1);
    const size_t gt = text.find('>');
    if (gt != std::string_view::npos) text = text.substr(0, gt);
    return Trim(text);
}

std::string DisplayNamePart(std::string_view text) {
    const std::string s = Trim(text);
    const size_t quote = s.find('"');
    if (quote != std::string::npos) {
        const size_t close = s.find('"', quote + 1);
        return Trim(s.substr(quote + 1, close == std::string::npos ? std::string::npos : close - quote - 1));
    }
    const size_t lt = s.find('<');
    if (lt != std::string::npos) return Trim(s.substr(0, lt));
    const size_t open = s.find('(');
    if (open != std::string::npos) {
        const size_t close = s.find(')', open + 1);
        return Trim(s.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
    }
    return {};
}

}  // namespace nota
