// Byte strings of server replies for the tests: packets with their headers,
// greetings, OK/EOF/field/row packets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nota::test {

inline std::string Int2(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string Int3(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16)};
}
inline std::string Int4(uint32_t v) { return Int3(v) + static_cast<char>(v >> 24); }

// A packet: 3-byte length, sequence number, payload.
inline std::string Packet(uint8_t seq, std::string_view payload) {
    return Int3(static_cast<uint32_t>(payload.size())) + static_cast<char>(seq) + std::string(payload);
}

inline std::string LenEnc(std::string_view s) {
    std::string out;
    if (s.size() <= 250) {
        out += static_cast<char>(s.size());
    } else if (s.size() <= 0xFFFF) {
        out += '\xFC';
        out += Int2(static_cast<uint16_t>(s.size()));
    } else {
        out += '\xFD';
        out += Int3(static_cast<uint32_t>(s.size()));
    }
    return out + std::string(s);
}

constexpr uint16_t kCaps41 = 0xF7FF;  // what a 4.1-or-later server announces (no SSL)
inline const std::string kScramble20 = "abcdefghijklmnopqrst";

// A protocol-10 greeting; `secondPart` false leaves out the last 12 scramble bytes.
inline std::string Greeting(uint16_t caps = kCaps41, bool secondPart = true, uint8_t protocol = 10,
                            std::string_view version = "5.5.5-10.11.6-Fake") {
    std::string g;
    g += static_cast<char>(protocol);
    g += std::string(version) + '\0';
    g += Int4(42);
    g += kScramble20.substr(0, 8);
    g += '\0';
    g += Int2(caps);
    g += '\x08';
    g += Int2(2);
    g += std::string(13, '\0');
    if (secondPart) g += kScramble20.substr(8) + '\0';
    return g;
}

// The upper capability half of a server that offers plugin authentication,
// and the SSL bit of the lower half.
constexpr uint16_t kPluginAuthUpper = 0x0008;
constexpr uint16_t kSslCapability = 0x0800;

// A greeting that names the method its scramble is meant for.
inline std::string PluginGreeting(std::string_view plugin, uint16_t caps = kCaps41,
                                  std::string_view version = "8.0.36-Fake") {
    std::string g;
    g += '\x0a';
    g += std::string(version) + '\0';
    g += Int4(42);
    g += kScramble20.substr(0, 8);
    g += '\0';
    g += Int2(caps);
    g += '\x08';
    g += Int2(2);
    g += Int2(kPluginAuthUpper);
    g += '\x15';
    g += std::string(10, '\0');
    g += kScramble20.substr(8) + '\0';
    g += std::string(plugin) + '\0';
    return g;
}

inline std::string Ok(uint64_t affected = 0, uint16_t status = 2) {
    return std::string("\0", 1) + static_cast<char>(affected) + std::string("\0", 1) + Int2(status) + Int2(0);
}

inline std::string Eof(uint16_t status = 2) { return std::string("\xFE", 1) + Int2(0) + Int2(status); }

inline std::string Error(uint16_t code, std::string_view state, std::string_view text) {
    return std::string("\xFF", 1) + Int2(code) + "#" + std::string(state) + std::string(text);
}

inline std::string Field(std::string_view name, uint8_t type, uint32_t length = 11, uint16_t flags = 0,
                         uint16_t charset = 8, std::string_view table = "t", uint8_t decimals = 0) {
    std::string block = Int2(charset) + Int4(length) + static_cast<char>(type) + Int2(flags) +
                        static_cast<char>(decimals) + std::string(2, '\0');
    return LenEnc("def") + LenEnc("d") + LenEnc(table) + LenEnc(table) + LenEnc(name) + LenEnc(name) + LenEnc(block);
}

// A row packet; a value of nullptr data is NULL.
inline std::string Row(const std::vector<const char*>& values) {
    std::string r;
    for (const char* v : values) r += v ? LenEnc(v) : std::string("\xFB", 1);
    return r;
}

// The reply of a query: header, fields, EOF, rows, EOF, as packets 1, 2, ...
inline std::string ResultSet(const std::vector<std::string>& fields, const std::vector<std::string>& rows,
                             uint16_t finalStatus = 2) {
    uint8_t seq = 1;
    std::string out = Packet(seq++, std::string(1, static_cast<char>(fields.size())));
    for (const auto& f : fields) out += Packet(seq++, f);
    out += Packet(seq++, Eof());
    for (const auto& r : rows) out += Packet(seq++, r);
    out += Packet(seq++, Eof(finalStatus));
    return out;
}

}  // namespace nota::test
