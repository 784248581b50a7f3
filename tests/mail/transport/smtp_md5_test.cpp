/*
 * Checks MD5 and HMAC-MD5 output against fixed expected hex strings, and checks that feeding an
 * Md5 object in pieces through Update and then Final gives the same digest as the one-shot
 * Md5Digest. HexLower turns each raw digest into lowercase hex, so the comparisons are plain
 * string matches.
 */
#include <gtest/gtest.h>

#include "mail/transport/md5.h"

namespace nota::test {
namespace {

TEST(Md5, Rfc1321TestSuite) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The input is streamed after a failure, so a mismatch names the message that produced it; the
    // empty string shows as nothing.
    for (const Case& c : cases) EXPECT_EQ(HexLower(Md5Digest(c.input)), c.digest) << c.input;
}

// Padding crosses a block boundary at 56 bytes; feeding in odd pieces must
// give the same digest as feeding at once.
TEST(Md5, BlockBoundariesAndPiecewiseUpdates) {
    // The lengths sit on each side of 56 and 64 and of 120, so the padding falls either in the
    // last data block or in an extra block.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
        std::string data;
        // The bytes follow i*7+3 and wrap in char, so the data is not one repeated byte; for
        // example, i=0 gives 3 and i=1 gives 10.
        for (size_t i = 0; i < length; ++i) data += static_cast<char>(i * 7 + 3);
        Md5 pieces;
        // Five-byte pieces never line up with 64-byte blocks; substr clips the last piece, so
        // length 56 ends with the single byte at index 55.
        for (size_t i = 0; i < length; i += 5) pieces.Update(std::string_view(data).substr(i, 5));
        EXPECT_EQ(pieces.Final(), Md5Digest(data)) << length;
    }
    // A million bytes run through many blocks and give a length count far beyond the short cases.
    EXPECT_EQ(HexLower(Md5Digest(std::string(1000000, 'a'))), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(HmacMd5, Rfc2104AndRfc2202Vectors) {
    struct Case {
        std::string key;
        std::string data;
        const char* mac;
    };
    const Case cases[] = {
        {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        // Keys longer than a block are hashed first.
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    // The two 80-byte keys are longer than the 64-byte block.
    for (const Case& c : cases) EXPECT_EQ(HexLower(HmacMd5(c.key, c.data)), c.mac) << c.data;
}

}  // namespace
}  // namespace nota::test
