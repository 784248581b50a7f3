// The login exchange after the greeting: the login packet, then whatever the
// server asks for until it accepts or refuses. Methods spoken:
// mysql_native_password, caching_sha2_password (fast path; full
// authentication with the password over TLS, or RSA-encrypted on a plain
// link), client_ed25519, and mysql_clear_password over TLS only.
//
// What is refused, before any credential leaves: the scheme of servers
// before 4.1 (crackable offline), a method this client does not know, a
// second change of method, the clear password on a plain link, and replies
// out of proportion (an over-long method name or public key).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/wire/framing.h"
#include "db/wire/greeting.h"

namespace nota {

struct TLoginRequest {
    std::string_view User;
    std::string_view Password;
    std::string_view Database;
    uint32_t ClientFlags = 0;
    // TLS is up: the password itself may travel.
    bool LinkEncrypted = false;
    // The server's RSA public key (PEM) for caching_sha2_password on a plain
    // link; empty to ask the server for it.
    std::string_view ServerPublicKey;
};

// Raises 2012 with the reason as detail when the server cannot be logged in
// to safely; a server's error packet raises as usual.
void RefuseOldAuthentication(const TServerGreeting& greeting);

// Sends the login and follows the exchange; returns the server's OK packet.
TPacketReader RunLogin(TMySqlNet& net, const TServerGreeting& greeting, const TLoginRequest& login);

// The caching_sha2_password token: SHA256(p) XOR SHA256(SHA256(SHA256(p)) +
// nonce). Raises 2012 when OpenSSL is missing.
std::string ScrambleCachingSha2(std::string_view password, std::string_view nonce20);

// The longest method name and PEM key taken from a server.
constexpr size_t kMaxAuthPluginName = 64;
constexpr size_t kMaxServerPublicKey = 16 * 1024;

}  // namespace nota
