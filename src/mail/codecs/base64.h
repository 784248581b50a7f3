// Base64 (RFC 4648 alphabet, "=" padding), used by SMTP authentication and by
// MIME bodies. Decoding skips line breaks and blanks and stops at padding.
#pragma once

#include <string>
#include <string_view>

namespace nota {

std::string Base64Encode(std::string_view data);
// Returns false for characters outside the alphabet (line breaks and blanks
// aside) or a length that cannot be Base64; `out` is then unspecified.
[[nodiscard]] bool Base64Decode(std::string_view text, std::string& out);

}  // namespace nota
