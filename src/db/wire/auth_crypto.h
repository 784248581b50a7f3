// The digests and the public-key encryption of the newer login methods,
// through the OpenSSL the program loads at run time. Each returns nothing
// when the library is missing or refuses, and the login then fails with a
// clear error; no password goes out in any weaker form instead.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nota {

std::optional<std::array<uint8_t, 32>> Sha256(std::string_view data);
std::optional<std::array<uint8_t, 64>> Sha512(std::string_view data);

// RSA-OAEP (SHA-1, the padding the server decrypts with) of `data` under the
// PEM public key. Nothing when the key cannot be read or is not RSA, or the
// data is too long for it.
std::optional<std::string> RsaOaepEncrypt(std::string_view publicKeyPem, std::string_view data);

}  // namespace nota
