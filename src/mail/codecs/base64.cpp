/*
 * Encodes bytes as Base64 text and decodes it back, using one alphabet table and its reverse built
 * at compile time. Encoding packs three bytes into 24 bits and emits four 6-bit symbols; decoding
 * gathers 6 bits per symbol and emits a byte whenever 8 are ready.
 */
#include "mail/codecs/base64.h"

#include <array>

namespace nota {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte outside the alphabet maps to -1, which the decoder rejects.
constexpr std::array<signed char, 256> MakeReverse() {
    std::array<signed char, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return t;
}
constexpr auto kReverse = MakeReverse();

}  // namespace

std::string Base64Encode(std::string_view data) {
    std::string out;
    // Four characters for each started group of three: 5 bytes give (5+2)/3*4 = 8.
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(data[i + 1])) << 8 |
                           static_cast<unsigned char>(data[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One leftover byte gives two symbols and "==", so "M" becomes "TQ=="; two give three symbols
    // and "=", so "Ma" becomes "TWE=".
    const size_t rest = data.size() - i;
    if (rest > 0) {
        uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << 16;
        if (rest == 2) v |= static_cast<uint32_t>(static_cast<unsigned char>(data[i + 1])) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
    out.clear();
    uint32_t acc = 0;
    int bits = 0;
    size_t symbols = 0;
    bool padding = false;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int v = kReverse[static_cast<unsigned char>(c)];
        // An alphabet symbol after any "=" makes the text invalid.
        if (v < 0 || padding) return false;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        ++symbols;
        // Only the lowest bits of acc matter, so its high bits may be shifted out; bits left over
        // at the end are the padding's zeros and are dropped.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // A final group of one symbol holds 6 bits, not a whole byte, so "TWFuT" fails; groups of two
    // or three symbols yield one or two bytes.
    return symbols % 4 != 1;
}

}  // namespace nota
