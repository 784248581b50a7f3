/*
 * Base64Encode and Base64Decode are checked on the RFC 4648 vectors, on all 256 byte values
 * surviving a round trip through a line break inserted into the encoded text, and on input the
 * decoder must refuse.
 */
#include <gtest/gtest.h>

#include "mail/codecs/base64.h"

namespace nota::test {
namespace {

TEST(Base64, Rfc4648Vectors) {
    struct Case {
        const char* plain;
        const char* encoded;
    };
    const Case cases[] = {{"", ""},
                          {"f", "Zg=="},
                          {"fo", "Zm8="},
                          {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.plain), c.encoded);
        std::string back;
        ASSERT_TRUE(Base64Decode(c.encoded, back));
        EXPECT_EQ(back, c.plain);
    }
}

TEST(Base64, AllBytesRoundTripAndLinesAreSkipped) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    std::string enc = Base64Encode(all);
    // A CRLF after 76 characters, the MIME line length, must be skipped by Base64Decode.
    enc.insert(76, "\r\n");
    std::string back;
    ASSERT_TRUE(Base64Decode(enc, back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(Base64Encode(std::string("\0u\0p", 4)), "AHUAcA==");  // AUTH PLAIN shape
}

TEST(Base64, RejectsWhatIsNotBase64) {
    std::string out;
    // A foreign character, padding in the middle and a lone character, which carries fewer than 8
    // bits, each make Base64Decode return false.
    EXPECT_FALSE(Base64Decode("Zm9v!", out));
    EXPECT_FALSE(Base64Decode("Zm=9v", out));
    EXPECT_FALSE(Base64Decode("Z", out));
}

}  // namespace
}  // namespace nota::test
