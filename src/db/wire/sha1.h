// SHA-1 digest (FIPS 180-1), used by the 4.1 password method of the login.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nota {

using TSha1Digest = std::array<uint8_t, 20>;

class TSha1 {
public:
    TSha1();
    void Update(const void* data, size_t size);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // The digest with its words stored big-endian. The object is spent afterwards.
    TSha1Digest Final();

    static TSha1Digest Hash(std::string_view bytes);

private:
    void Block(const uint8_t* block);

    uint32_t h_[5];
    uint8_t buffer_[64];
    size_t buffered_ = 0;
    uint64_t length_ = 0;  // bytes hashed so far
};

}  // namespace nota
