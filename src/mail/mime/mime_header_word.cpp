#include "mail/mime/mime_header_word.h"

#include <algorithm>

#include "core/text.h"
#include "mail/codecs/mail_address.h"
#include "mail/mime/charset_convert.h"

namespace nota {
namespace {

bool IsSpecial(unsigned char b) {
    return b < 0x20 || b >= 0x7F || b == '"' || b == '(' || b == ')' || b == ',' || b == '/' ||
           (b >= ':' && b <= '@') || (b >= '[' && b <= ']');
}

// The length at which a word is closed at its next blank.
constexpr size_t kWordLength = 32;
// The longest encoded word RFC 2047 allows, delimiters and charset included.
constexpr size_t kMaxEncodedWord = 75;
// A plain run longer than this could not be folded under the 998 characters
// a header line may have once its name is in front.
constexpr size_t kLongestPlainRun = 900;

// True when the text has a run of more than `limit` characters without a blank.
bool HasLongRun(std::string_view text, size_t limit) {
    size_t run = 0;
    for (char ch : text) {
        run = ch == ' ' ? 0 : run + 1;
        if (run > limit) return true;
    }
    return false;
}

// Inside a display name an encoded word may only carry letters, digits and
// ! * + - / besides its escapes; everything else is escaped.
bool PhraseSafe(unsigned char b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '!' || b == '*' ||
           b == '+' || b == '-' || b == '/';
}

std::string EncodeWords(std::string_view text, TMimeChar from, TMimeChar to, bool phrase, size_t firstWordRoom);

}  // namespace

bool NeedsEncoding(std::string_view text) {
    for (char ch : text)
        if (IsSpecial(static_cast<unsigned char>(ch))) return true;
    return false;
}

size_t FirstWordRoom(std::string_view name) {
    // A folded line stays whole below 78 characters.
    constexpr size_t kLongestWholeLine = 77;
    return name.size() < kLongestWholeLine ? kLongestWholeLine - name.size() : 0;
}

std::string EncodeHeaderWord(std::string_view text, TMimeChar from, TMimeChar to, size_t firstWordRoom) {
    if (!NeedsEncoding(text) && !HasLongRun(text, kLongestPlainRun)) return std::string(text);
    return EncodeWords(text, from, to, false, firstWordRoom);
}

std::string EncodePhrase(std::string_view text, TMimeChar from, TMimeChar to) {
    if (!NeedsEncoding(text) && !HasLongRun(text, kLongestPlainRun)) return std::string(text);
    return EncodeWords(text, from, to, true, kMaxEncodedWord);
}

namespace {

std::string EncodeWords(std::string_view text, TMimeChar from, TMimeChar to, bool phrase, size_t firstWordRoom) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string bytes = TranscodeText(text, from, to);
    const std::string prefix = "=?" + CharsetName(to) + "?Q?";
    // RFC 2047 caps an encoded word at 75 characters; a word may not split a
    // character, so a multi-byte character is moved whole to the next word.
    const size_t longest = kMaxEncodedWord > prefix.size() + 2 + 12 ? kMaxEncodedWord - prefix.size() - 2 : 12;
    // The first word's room on the header's line, never so small that a
    // character could not fit.
    const size_t room = std::min(firstWordRoom, kMaxEncodedWord);
    const size_t firstLongest = std::min(longest, room > prefix.size() + 2 + 12 ? room - prefix.size() - 2 : 12);
    const size_t width = to == TMimeChar::UCS_2 || to == TMimeChar::UCS_2LE   ? 2
                         : to == TMimeChar::UCS_4 || to == TMimeChar::UCS_4LE ? 4
                                                                              : 1;
    std::string out;
    std::string chunk;
    auto emit = [&] {
        if (!out.empty()) out += ' ';
        out += prefix + chunk + "?=";
        chunk.clear();
    };
    size_t i = 0;
    while (i < bytes.size()) {
        // One character: its bytes, escaped.
        size_t n = width;
        if (to == TMimeChar::UTF_8)
            for (n = 1; i + n < bytes.size() && (static_cast<unsigned char>(bytes[i + n]) & 0xC0) == 0x80;) ++n;
        n = std::min(n, bytes.size() - i);
        std::string piece;
        bool blank = false;
        for (size_t k = i; k < i + n; ++k) {
            const auto b = static_cast<unsigned char>(bytes[k]);
            if (b == ' ') {
                piece += '_';
                blank = true;
            } else if (IsSpecial(b) || b == '_' || (phrase && !PhraseSafe(b))) {
                piece += '=';
                piece += kHex[b >> 4];
                piece += kHex[b & 15];
            } else {
                piece += static_cast<char>(b);
            }
        }
        i += n;
        if (!chunk.empty() && chunk.size() + piece.size() > (out.empty() ? firstLongest : longest)) emit();
        chunk += piece;
        // The usual break: the first blank once the word holds 32 characters.
        if (blank && chunk.size() > kWordLength) emit();
    }
    if (!chunk.empty()) emit();
    return out;
}

}  // namespace

std::string EncodeMailbox(std::string_view name, std::string_view address, TMimeChar from, TMimeChar to) {
    std::string out;
    const std::string trimmed = Trim(name);
    if (trimmed.empty()) return std::string(address);
    // An encoded word inside quotes is not one (RFC 2047): readers show
    // it raw. Quotes are kept for plain names, where they are harmless.
    if (NeedsEncoding(trimmed))
        out = EncodePhrase(trimmed, from, to);
    else
        out = "\"" + trimmed + "\"";
    return out + " <" + std::string(address) + ">";
}

std::string EncodeAddress(std::string_view text, TMimeChar from, TMimeChar to) {
    const TAddressItem item = ParseMailbox(text);
    if (item.Valid) return EncodeMailbox(item.Mailbox.Name, item.Mailbox.Address, from, to);
    // Not a mailbox: the sender refuses to send such a message; a message
    // only composed still gets a header line without control characters.
    std::string address;
    for (char c : AddressPart(text))
        if (static_cast<unsigned char>(c) >= ' ' && c != 127) address += c;
    return address;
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
