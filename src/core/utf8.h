// Strict UTF-8 decoding, one sequence at a time, shared by the CP1252
// conversions and the mail charsets.
#pragma once

#include <cstddef>
#include <string_view>

namespace nota {

// Decodes the UTF-8 sequence at s[i] into `cp` and steps past it. A malformed
// byte (a stray continuation, a cut sequence, an overlong form, a surrogate,
// beyond U+10FFFF) is stepped over alone and gives false, so bad input never
// stalls or reads out of bounds. `i` must be below s.size().
bool DecodeUtf8At(std::string_view s, size_t& i, char32_t& cp);

}  // namespace nota
