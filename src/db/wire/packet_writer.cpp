/*
 * Appends protocol values to the caller's buffer, integers low byte first; it never writes headers
 * or sends.
 */
#include "db/wire/packet_writer.h"

#include <cstring>

namespace nota {

void TPacketWriter::WriteInt2(uint16_t v) {
    WriteInt1(static_cast<uint8_t>(v));
    WriteInt1(static_cast<uint8_t>(v >> 8));
}

void TPacketWriter::WriteInt3(uint32_t v) {
    for (int i = 0; i < 3; ++i) WriteInt1(static_cast<uint8_t>(v >> (8 * i)));
}

void TPacketWriter::WriteInt4(uint32_t v) {
    for (int i = 0; i < 4; ++i) WriteInt1(static_cast<uint8_t>(v >> (8 * i)));
}

void TPacketWriter::WriteInt8(uint64_t v) {
    for (int i = 0; i < 8; ++i) WriteInt1(static_cast<uint8_t>(v >> (8 * i)));
}

void TPacketWriter::WriteZString(std::string_view s) {
    out_.Append(s);
    out_.AppendByte(0);
}

void TPacketWriter::WriteLenEncInt(uint64_t v) {
    // Picks the shortest form. 250 takes one byte, but 251 takes 0xFC and two bytes because a lone
    // 251 would be read as NULL. 70000 takes 0xFD and three bytes.
    if (v <= 250) {
        WriteInt1(static_cast<uint8_t>(v));
    } else if (v <= 0xFFFF) {
        WriteInt1(252);
        WriteInt2(static_cast<uint16_t>(v));
    } else if (v <= 0xFFFFFF) {
        WriteInt1(253);
        WriteInt3(static_cast<uint32_t>(v));
    } else {
        WriteInt1(254);
        WriteInt8(v);
    }
}

void TPacketWriter::WriteRepeated(uint8_t byte, size_t count) {
    // Grows the buffer once and fills the new tail, rather than appending one byte at a time.
    const size_t at = out_.Size();
    out_.Resize(at + count);
    std::memset(out_.Data() + at, byte, count);
}

}  // namespace nota
