// Parsers for the replies a command can get: OK, EOF, field description and
// row packets. Each takes one message and raises 2027 when it is cut short
// or otherwise malformed; none reads past the message. A field or row packet
// must also end with its last value: bytes left over are malformed too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/wire/packet_reader.h"

namespace nota {

struct TOkPacket {
    uint64_t AffectedRows = 0;
    uint64_t InsertId = 0;
    uint16_t Status = 0;
    uint16_t Warnings = 0;
    bool HasStatus = false;
    std::string_view Info;
};

// `protocol41` and `transactions` come from the negotiated client flags.
TOkPacket ParseOkPacket(TPacketReader message, bool protocol41, bool transactions);

// An EOF packet starts with 0xFE and is shorter than `limit` bytes (8 in a
// field list, 9 among rows, where a row may start with a 0xFE length).
bool IsEofPacket(const TPacketReader& message, size_t limit);
// Warning count and status of an EOF packet; a bare 0xFE leaves them alone.
void ParseEofPacket(TPacketReader message, uint16_t& warnings, uint16_t& status);

// A column of a result, as its field packet describes it.
struct TFieldPacket {
    std::string Database;
    std::string Table;     // alias
    std::string OrgTable;  // underlying table
    std::string Name;      // alias
    std::string OrgName;   // underlying column
    uint16_t Charset = 0;
    uint32_t Length = 0;
    uint8_t Type = 0;
    uint16_t Flags = 0;
    uint8_t Decimals = 0;
};

// Protocol 4.1 layout: six length-coded strings and a block of at least 12 bytes.
TFieldPacket ParseFieldPacket(TPacketReader message);

// Splits a row packet into one span per column. A NULL column gets a view
// whose data() is null; an empty value points into the message.
void SplitRowPacket(TPacketReader message, size_t columns, std::vector<std::string_view>& values);

}  // namespace nota
