// Ed25519 signatures as the MariaDB ed25519 authentication checks them: the
// secret scalar comes from SHA-512 of the whole password (any length), not
// from a 32-byte seed, so a stock Ed25519 signer cannot be given it. For a
// password of exactly 32 bytes the two agree, which the tests use.
//
// The curve arithmetic is ours; SHA-512 is handed in, so this file needs no
// library. Nothing here branches on secret bits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace nota {

using TSha512Function = std::function<std::array<uint8_t, 64>(std::string_view)>;

// The 64-byte signature (R, then S) of `message`.
std::string Ed25519SignWithPassword(std::string_view password, std::string_view message, const TSha512Function& sha512);

// The 32-byte public key of the password, as the server stores it (base64
// of it is what PASSWORD() shows for an ed25519 account).
std::string Ed25519PublicKeyOfPassword(std::string_view password, const TSha512Function& sha512);

}  // namespace nota
