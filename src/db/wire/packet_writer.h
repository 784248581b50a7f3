// Typed writes into the payload of an outgoing message, the counterpart of
// TPacketReader: little-endian integers, zero-terminated and length-coded
// values. It only appends to the buffer it is given; the framing owns the
// buffer, puts the packet headers in front and sends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "db/wire/byte_buffer.h"

namespace nota {

class TPacketWriter {
public:
    explicit TPacketWriter(TByteBuffer& out) : out_(out) {}

    void WriteInt1(uint8_t v) { out_.AppendByte(v); }
    void WriteInt2(uint16_t v);
    void WriteInt3(uint32_t v);
    void WriteInt4(uint32_t v);
    void WriteInt8(uint64_t v);
    // The bytes and a terminating zero byte.
    void WriteZString(std::string_view s);
    void WriteBytes(std::string_view s) { out_.Append(s); }
    // One byte below 251; otherwise 252, 253 or 254 and 2, 3 or 8 bytes.
    void WriteLenEncInt(uint64_t v);
    void WriteRepeated(uint8_t byte, size_t count);

private:
    TByteBuffer& out_;
};

}  // namespace nota
