// Bounds-checked reads from one received message. Whatever a server (or
// anything pretending to be one) sends, a read that would go past the end of
// the message raises error 2027 "Malformed packet" instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nota {

class TPacketReader {
public:
    TPacketReader() = default;
    TPacketReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit TPacketReader(std::string_view bytes)
        : data_(reinterpret_cast<const uint8_t*>(bytes.data())),
          size_(bytes.size()) {}

    size_t Size() const { return size_; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    // The byte at `offset` from the start; the message must be that long.
    uint8_t At(size_t offset) const;
    std::string_view Whole() const { return {reinterpret_cast<const char*>(data_), size_}; }

    uint8_t ReadInt1() {
        Need(1);
        return data_[pos_++];
    }
    uint16_t ReadInt2();
    uint32_t ReadInt3();
    uint32_t ReadInt4();
    uint64_t ReadInt8();
    // Up to the next zero byte, which is consumed; text running to the end of
    // the message without one is taken whole.
    std::string_view ReadZString();
    // Length-coded integer. NULL (251) sets `isNull` and returns 0.
    uint64_t ReadLenEncInt(bool& isNull) {
        // One byte holds every length below 251: the common case of row values.
        if (pos_ < size_ && data_[pos_] < 251) {
            isNull = false;
            return data_[pos_++];
        }
        return ReadLongLenEncInt(isNull);
    }
    uint64_t ReadLenEncInt();  // NULL is malformed here
    // Length-coded string; NULL sets `isNull`.
    std::string_view ReadLenEncString(bool& isNull) {
        const uint64_t n = ReadLenEncInt(isNull);
        if (isNull) return {};
        if (n > Remaining()) Malformed();
        return ReadBytes(static_cast<size_t>(n));
    }
    std::string_view ReadBytes(size_t n) {
        Need(n);
        const std::string_view s(reinterpret_cast<const char*>(data_) + pos_, n);
        pos_ += n;
        return s;
    }
    std::string_view ReadRest();
    void Skip(size_t n);

private:
    uint64_t ReadLongLenEncInt(bool& isNull);
    [[noreturn]] static void Malformed();
    void Need(size_t n) const {
        if (n > size_ - pos_) Malformed();
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
};

}  // namespace nota
