// The server's greeting, the first message of every connection, and the
// login packet that answers it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/wire/framing.h"
#include "db/wire/packet_reader.h"

namespace nota {

struct TMySqlGreeting {
    uint8_t ProtocolVersion = 0;
    std::string ServerVersion;
    uint32_t ThreadId = 0;
    // 20 bytes, or 8 from a server without the second scramble part.
    std::string Scramble;
    uint16_t Capabilities = 0;
    uint8_t Charset = 0;
    uint16_t Status = 0;

    bool HasFullScramble() const { return Scramble.size() == 20; }
};

// Raises 2007 when the protocol version is not 10, 2027 when a field the
// greeting announces is cut short.
TMySqlGreeting ParseGreeting(TPacketReader message);

// The client flags to send: the requested ones, what the login always adds,
// and the server-dependent ones only when the server has them too.
uint32_t LoginClientFlags(uint32_t requested, uint32_t stored, uint16_t serverCapabilities, bool ssl);

// Writes the login packet (BeginPacket included, Send not).
void WriteLoginPacket(TMySqlNet& net, uint32_t clientFlags, const TMySqlGreeting& greeting, std::string_view user,
                      std::string_view password, std::string_view database);

}  // namespace nota
