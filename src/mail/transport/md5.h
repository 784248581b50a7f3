// MD5 (RFC 1321) and HMAC-MD5 (RFC 2104), for the CRAM-MD5 login (RFC 2195).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nota {

class Md5 {
public:
    Md5();
    void Update(std::string_view data);
    // The 16-byte digest; the object must not be updated afterwards.
    std::string Final();

private:
    void Transform(const unsigned char block[64]);

    std::array<uint32_t, 4> state_;
    uint64_t length_ = 0;  // bytes hashed so far
    unsigned char buffer_[64];
};

// 16 raw bytes.
std::string Md5Digest(std::string_view data);
// 16 raw bytes; a key longer than 64 bytes is first replaced by its MD5.
std::string HmacMd5(std::string_view key, std::string_view message);
// Lower-case hexadecimal, two digits per byte.
std::string HexLower(std::string_view bytes);

}  // namespace nota
