// The two password tokens of the login: the 4.1 method on the 20-byte
// scramble, and the method of servers before 4.1 on its first 8 bytes. The
// password itself never goes over the wire.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace nota {

// SHA1(scramble + SHA1(SHA1(password))) XOR SHA1(password): 20 bytes.
std::string ScramblePassword41(std::string_view password, std::string_view scramble20);

// The two 31-bit values the pre-4.1 method hashes a text into (spaces and
// tabs are skipped).
std::pair<uint32_t, uint32_t> HashPasswordOld(std::string_view text);

// The 8-character pre-4.1 token for the first 8 bytes of the scramble.
std::string ScramblePasswordOld(std::string_view password, std::string_view scramble8);

}  // namespace nota
