/*
 * Computes both login tokens from the password and the server's scramble. The 4.1 token chains
 * SHA-1 hashes. The older token turns two 31-bit hashes into seeds for a pseudo-random sequence of
 * characters.
 */
#include "db/wire/password.h"

#include "db/wire/sha1.h"

namespace nota {

std::string ScramblePassword41(std::string_view password, std::string_view scramble20) {
    const TSha1Digest stage1 = TSha1::Hash(password);
    const TSha1Digest stage2 =
        TSha1::Hash(std::string_view(reinterpret_cast<const char*>(stage1.data()), stage1.size()));
    TSha1 s;
    s.Update(scramble20);
    s.Update(stage2.data(), stage2.size());
    const TSha1Digest mix = s.Final();
    std::string token(20, '\0');
    // Each token byte is the mixed hash byte XOR the password's first hash byte, so the token is
    // always 20 bytes.
    for (size_t i = 0; i < 20; ++i) token[i] = static_cast<char>(mix[i] ^ stage1[i]);
    return token;
}

std::pair<uint32_t, uint32_t> HashPasswordOld(std::string_view text) {
    uint32_t nr = 1345345333u, add = 7, nr2 = 0x12345671u;
    for (const char ch : text) {
        // Whitespace leaves the hash unchanged: "a b" and "ab" give the same pair.
        if (ch == ' ' || ch == '\t') continue;
        const uint32_t c = static_cast<unsigned char>(ch);
        nr ^= (((nr & 63) + add) * c) + (nr << 8);
        nr2 += (nr2 << 8) ^ nr;
        add += c;
    }
    return {nr & 0x7FFFFFFFu, nr2 & 0x7FFFFFFFu};
}

std::string ScramblePasswordOld(std::string_view password, std::string_view scramble8) {
    constexpr uint32_t kMax = 0x3FFFFFFF;
    const auto [p1, p2] = HashPasswordOld(password);
    const auto [s1, s2] = HashPasswordOld(scramble8.substr(0, 8));
    // Both seeds start below kMax, and each step widens to 64 bits before the modulo, so seed1 * 3
    // + seed2 cannot overflow.
    uint32_t seed1 = (p1 ^ s1) % kMax;
    uint32_t seed2 = (p2 ^ s2) % kMax;
    auto next = [&]() {
        seed1 = static_cast<uint32_t>((uint64_t{seed1} * 3 + seed2) % kMax);
        seed2 = static_cast<uint32_t>((uint64_t{seed1} + seed2 + 33) % kMax);
        return static_cast<double>(seed1) / static_cast<double>(kMax);
    };
    std::string token;
    const size_t n = std::min<size_t>(8, scramble8.size());
    // next() lies in [0, 1), so each character is 64 plus 0 to 30; a scramble shorter than 8 bytes
    // gives that many characters.
    for (size_t i = 0; i < n; ++i) token += static_cast<char>(static_cast<int>(next() * 31) + 64);
    const int extra = static_cast<int>(next() * 31);
    for (char& c : token) c = static_cast<char>(c ^ extra);
    return token;
}

}  // namespace nota
