/*
 * Reads little-endian integers, zero-terminated and length-coded values from one message by
 * advancing a cursor. Each read checks the bytes left first and raises the malformed-packet error
 * rather than read past the end.
 */
#include "db/wire/packet_reader.h"

#include <cstring>

#include "db/wire/errors.h"

namespace nota {

void TPacketReader::Malformed() { throw EMySqlException::Client(CR_MALFORMED_PACKET); }

uint8_t TPacketReader::At(size_t offset) const {
    if (offset >= size_) Malformed();
    return data_[offset];
}

uint16_t TPacketReader::ReadInt2() {
    Need(2);
    // Byte 0 is the low byte: the bytes 0x34 0x12 give 0x1234.
    const uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t TPacketReader::ReadInt3() {
    Need(3);
    const uint32_t v = uint32_t{data_[pos_]} | (uint32_t{data_[pos_ + 1]} << 8) | (uint32_t{data_[pos_ + 2]} << 16);
    pos_ += 3;
    return v;
}

uint32_t TPacketReader::ReadInt4() {
    Need(4);
    uint32_t v = 0;
    // Building from the last byte down leaves byte 0 as the lowest.
    for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + static_cast<size_t>(i)];
    pos_ += 4;
    return v;
}

uint64_t TPacketReader::ReadInt8() {
    Need(8);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | data_[pos_ + static_cast<size_t>(i)];
    pos_ += 8;
    return v;
}

std::string_view TPacketReader::ReadZString() {
    const char* start = reinterpret_cast<const char*>(data_) + pos_;
    // At the end of the message there is nothing to search, so memchr is not called with a pointer
    // past the end.
    const void* zero = pos_ < size_ ? std::memchr(start, 0, size_ - pos_) : nullptr;
    if (zero == nullptr) {
        const std::string_view s(start, size_ - pos_);
        pos_ = size_;
        return s;
    }
    const size_t n = static_cast<size_t>(static_cast<const char*>(zero) - start);
    pos_ += n + 1;
    return {start, n};
}

uint64_t TPacketReader::ReadLongLenEncInt(bool& isNull) {
    isNull = false;
    const uint8_t first = ReadInt1();
    // Values up to 250 are the byte itself. 251 means NULL. 252, 253 and 254 are followed by 2, 3
    // or 8 bytes, and 255 is malformed. For example, 0xFC 0x00 0x01 gives 256.
    if (first <= 250) return first;
    switch (first) {
        case 251: isNull = true; return 0;
        case 252: return ReadInt2();
        case 253: return ReadInt3();
        case 254: return ReadInt8();
        default: Malformed();
    }
}

uint64_t TPacketReader::ReadLenEncInt() {
    bool isNull;
    const uint64_t v = ReadLenEncInt(isNull);
    if (isNull) Malformed();
    return v;
}

std::string_view TPacketReader::ReadRest() { return ReadBytes(Remaining()); }

void TPacketReader::Skip(size_t n) {
    Need(n);
    pos_ += n;
}

}  // namespace nota
