// The server's greeting, the first message of every connection, and the
// login packet that answers it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/wire/framing.h"
#include "db/wire/packet_reader.h"

namespace nota {

struct TServerGreeting {
    uint8_t ProtocolVersion = 0;
    std::string ServerVersion;
    uint32_t ThreadId = 0;
    // 20 bytes, or 8 from a server without the second scramble part.
    std::string Scramble;
    uint16_t Capabilities = 0;
    uint8_t Charset = 0;
    uint16_t Status = 0;
    // The upper half of the capabilities and the authentication method the
    // scramble is meant for (servers that announce plugin authentication).
    uint16_t CapabilitiesUpper = 0;
    std::string AuthPluginName;

    bool HasFullScramble() const { return Scramble.size() == 20; }
    uint32_t AllCapabilities() const { return Capabilities | (uint32_t{CapabilitiesUpper} << 16); }
};

// Raises 2007 when the protocol version is not 10, 2027 when a field the
// greeting announces is cut short.
TServerGreeting ParseGreeting(TPacketReader message);

// The client flags to send: the requested ones, what the login always adds,
// and the server-dependent ones only when the server has them too.
// Plugin authentication is asked for only when the server offers it (and
// then the login names its method); a server that does not offer it gets the
// plain 4.1 login, byte for byte, with no method name.
uint32_t LoginClientFlags(uint32_t requested, uint32_t stored, uint32_t serverCapabilities, bool ssl);

// The first part of the 4.1 login (flags, maximum packet, character set, 23
// zero bytes): alone, it is the request to switch the link to TLS.
void WriteLoginHeader(TPacketWriter& out, uint32_t clientFlags);

// Writes the login packet (BeginPacket included, Send not). With
// CLIENT_PLUGIN_AUTH the password part is `authResponse` and the packet ends
// with the method's name; without it the token is worked out here from the
// greeting's scramble.
void WriteLoginPacket(TMySqlNet& net, uint32_t clientFlags, const TServerGreeting& greeting, std::string_view user,
                      std::string_view password, std::string_view database, std::string_view authResponse = {},
                      std::string_view pluginName = {});

}  // namespace nota
