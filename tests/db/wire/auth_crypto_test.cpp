// The newer login methods' arithmetic, each checked against another
// implementation run by the test: Python's hashlib for the SHA-256 scramble,
// the openssl command for Ed25519 signatures and their verification.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "db/wire/auth_crypto.h"
#include "db/wire/ed25519.h"
#include "db/wire/login.h"
#include "support/command_output.h"

namespace nota::test {
namespace {

std::array<uint8_t, 64> OurSha512(std::string_view text) { return Sha512(text).value(); }

struct TempDir {
    std::string path;
    TempDir() {
        char dir[] = "/tmp/nota-ed25519-XXXXXX";
        path = mkdtemp(dir);
    }
    ~TempDir() { CommandOutput("rm -rf '" + path + "'"); }
    std::string Write(const std::string& name, std::string_view bytes) const {
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
        return path + "/" + name;
    }
};

std::string FromHex(std::string_view hex) { return FromHexForTest(hex); }

TEST(CachingSha2Scramble, MatchesHashlib) {
    const struct {
        std::string password;
        std::string nonce;
    } cases[] = {
        {"segredo", "abcdefghijklmnopqrst"},
        {std::string("p\0w\xE9", 4), std::string("\x01\x7F\x80\xFF", 4) + std::string(16, 'n')},
        {std::string(300, 'x'), std::string(20, '\0')},
    };
    for (const auto& c : cases) {
        const std::string python =
            "python3 -c \"import hashlib,sys; p=bytes.fromhex(sys.argv[1]); n=bytes.fromhex(sys.argv[2]); "
            "s1=hashlib.sha256(p).digest(); s2=hashlib.sha256(hashlib.sha256(s1).digest()+n).digest(); "
            "print(bytes(a^b for a,b in zip(s1,s2)).hex())\" " +
            ToHex(c.password) + " " + ToHex(c.nonce);
        EXPECT_EQ(ToHex(ScrambleCachingSha2(c.password, c.nonce)), FirstLine(CommandOutput(python)))
            << c.password.size();
    }
}

// For a 32-byte password the derivation is the standard one with the
// password as the seed, so openssl can make the same signature.
TEST(Ed25519, SignaturesOfThirtyTwoBytePasswordsMatchOpenssl) {
    TempDir dir;
    const std::string passwords[] = {std::string(32, 'a'), "0123456789abcdef0123456789ABCDEF",
                                     FromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60")};
    const std::string messages[] = {"r", std::string(32, '\x5A'), "scramble of the server, 32 bytes"};
    for (const std::string& password : passwords) {
        // PKCS#8 around the 32-byte seed.
        const std::string der = FromHex("302e020100300506032b657004220420") + password;
        const std::string key = dir.Write("key.der", der);
        for (const std::string& message : messages) {
            const std::string msg = dir.Write("msg.bin", message);
            const std::string expected =
                FirstLine(CommandOutput("openssl pkeyutl -sign -rawin -keyform DER -inkey " + key + " -in " + msg +
                                        " | od -An -v -tx1 | tr -d ' \\n'; echo"));
            ASSERT_EQ(expected.size(), 128u);
            EXPECT_EQ(ToHex(Ed25519SignWithPassword(password, message, OurSha512)), expected)
                << ToHex(password) << " / " << message;
        }
    }
    // The published test key: its public key is known.
    EXPECT_EQ(ToHex(Ed25519PublicKeyOfPassword(passwords[2], OurSha512)),
              "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
}

// Any other length: the signature must verify under the public key derived
// from the same password (the server's check; the derivation itself is
// checked against the real server in the server tests).
TEST(Ed25519, SignaturesOfOtherPasswordsVerifyUnderTheirPublicKey) {
    TempDir dir;
    const std::string message = "abcdefghijklmnopqrstuvwxyz012345";
    const std::string msg = dir.Write("msg.bin", message);
    for (const std::string& password : {std::string(), std::string("segredo"), std::string(200, '\xE7')}) {
        const std::string pub =
            dir.Write("pub.der", FromHex("302a300506032b6570032100") + Ed25519PublicKeyOfPassword(password, OurSha512));
        std::string signature = Ed25519SignWithPassword(password, message, OurSha512);
        const std::string sig = dir.Write("sig.bin", signature);
        const std::string verify = "openssl pkeyutl -verify -rawin -pubin -keyform DER -inkey " + pub + " -in " + msg +
                                   " -sigfile " + sig + " 2>&1";
        EXPECT_NE(CommandOutput(verify).find("Signature Verified Successfully"), std::string::npos) << password.size();
        // One bit off and it must not verify: the check above can fail.
        signature[40] = static_cast<char>(signature[40] ^ 1);
        dir.Write("sig.bin", signature);
        EXPECT_EQ(CommandOutput(verify).find("Signature Verified Successfully"), std::string::npos);
    }
}

}  // namespace
}  // namespace nota::test
