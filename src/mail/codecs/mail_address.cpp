#include "mail/codecs/mail_address.h"

#include <arpa/inet.h>

#include <cstring>

namespace nota {
namespace {

bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// RFC 5322 atext: what a dot-atom may hold besides the dots.
bool IsAtext(unsigned char c) {
    return IsAlnum(c) || (c != 0 && c < 127 && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr);
}

std::string_view TrimView(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// The display name as written before the address: quoted pieces lose their
// quotes and escapes, control characters become blanks. False when the
// unquoted rest holds what no name may hold there (RFC 5322 specials other
// than "," and ".", control characters): such a text is not one mailbox.
bool Unquoted(std::string_view s, std::string& out) {
    out.clear();
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        const bool control = static_cast<unsigned char>(c) < ' ' || c == 127;
        if (!quoted && (control || std::strchr("@<>:;[]\\", c) != nullptr)) return false;
        if (quoted && c == '\\' && i + 1 < s.size()) c = s[++i];
        out += control ? ' ' : c;
    }
    out = std::string(TrimView(out));
    return true;
}

// Position of the first `target` outside double quotes at or after `from`.
size_t FindOutsideQuotes(std::string_view s, char target, size_t from = 0) {
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == target && i >= from)
            return i;
    }
    return std::string_view::npos;
}

bool IsAddressLiteral(std::string_view s) {
    if (s.size() < 3 || s.front() != '[' || s.back() != ']') return false;
    std::string inner(s.substr(1, s.size() - 2));
    unsigned char buf[16];
    if (inet_pton(AF_INET, inner.c_str(), buf) == 1) return true;
    return inner.rfind("IPv6:", 0) == 0 && inet_pton(AF_INET6, inner.c_str() + 5, buf) == 1;
}

}  // namespace

bool IsDomainName(std::string_view name) {
    if (name.empty() || name.size() > 253) return false;
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        const std::string_view label = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (unsigned char c : label)
            if (!IsAlnum(c) && c != '-') return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

bool IsMailAddress(std::string_view address) {
    if (address.size() > 254) return false;
    const size_t at = address.rfind('@');
    if (at == std::string_view::npos || at == 0 || at > 64) return false;
    const std::string_view local = address.substr(0, at);
    const std::string_view domain = address.substr(at + 1);
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) return false;
    for (unsigned char c : local)
        if (c != '.' && !IsAtext(c)) return false;
    return IsDomainName(domain) || IsAddressLiteral(domain);
}

TAddressItem ParseMailbox(std::string_view text) {
    TAddressItem item;
    const std::string_view t = TrimView(text);
    item.Text = std::string(t);
    std::string_view address = t;
    const size_t lt = FindOutsideQuotes(t, '<');
    if (lt != std::string_view::npos) {
        const size_t gt = t.find('>', lt + 1);
        // Anything after the address ("<a@x> <b@y>", "<a@x> text") makes
        // the item ambiguous: it is refused, never guessed at.
        if (gt == std::string_view::npos || !TrimView(t.substr(gt + 1)).empty()) return item;
        address = TrimView(t.substr(lt + 1, gt - lt - 1));
        if (!Unquoted(t.substr(0, lt), item.Mailbox.Name)) return item;
    } else if (const size_t open = FindOutsideQuotes(t, '('); open != std::string_view::npos) {
        const size_t close = t.find(')', open + 1);
        if (close == std::string_view::npos || !TrimView(t.substr(close + 1)).empty()) return item;
        address = TrimView(t.substr(0, open));
        if (!Unquoted(t.substr(open + 1, close - open - 1), item.Mailbox.Name)) return item;
    }
    item.Mailbox.Address = std::string(address);
    item.Valid = IsMailAddress(address);
    return item;
}

std::vector<TAddressItem> ParseAddressList(std::string_view text) {
    std::vector<TAddressItem> items;
    std::string current;
    bool quoted = false;
    bool escaped = false;
    int angle = 0;
    bool holdsAddress = false;
    const auto flush = [&] {
        if (!TrimView(current).empty()) items.push_back(ParseMailbox(current));
        current.clear();
        holdsAddress = false;
    };
    for (const char c : text) {
        if (quoted) {
            current += c;
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '<') {
            ++angle;
        } else if (c == '>' && angle > 0) {
            if (--angle == 0) holdsAddress = true;
        } else if (c == '@') {
            holdsAddress = true;
        } else if (angle == 0 && (c == ';' || c == ',' || c == '|')) {
            // A separator before any address belongs to a name
            // ("Silva, Ana <ana@x>"); after one it ends the item.
            if (holdsAddress || TrimView(current).empty()) {
                flush();
                continue;
            }
        }
        current += c;
    }
    flush();
    return items;
}

std::string FormatMailbox(std::string_view name, std::string_view address) {
    const std::string_view trimmed = TrimView(name);
    if (trimmed.empty()) return std::string(address);
    std::string out = "\"";
    bool blank = false;
    for (const char c : name) {
        // A line break in a name is one blank: never a header line of its own.
        if (static_cast<unsigned char>(c) < ' ' || c == 127) {
            if (!blank) out += ' ';
            blank = true;
            continue;
        }
        blank = false;
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += "\" <";
    out += address;
    out += '>';
    return out;
}

}  // namespace nota
