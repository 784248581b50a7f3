// The login methods of current servers against scripted servers on
// loopback: what the client sends at each step, worked out here by other
// implementations (Python's hashlib, the openssl command), never by the code
// under test; and the servers that try to get a weaker login or a password
// in clear, each refused with a clear error before the credential leaves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "db/connection.h"
#include "db/wire/protocol.h"
#include "support/command_output.h"
#include "support/fake_server.h"
#include "support/fake_smtp_tls.h"
#include "support/openssl_s_server.h"
#include "support/packet_bytes.h"

namespace nota::test {
namespace {

// The flags the client must send when the greeting offers plugin login: those of the plain login
// (see the byte-for-byte login test) plus CLIENT_PLUGIN_AUTH.
constexpr uint32_t kPluginFlags = 0x3A28F | CLIENT_PLUGIN_AUTH;
const std::string kPassword = "segredo";
// A second 20-byte nonce unlike the greeting's, so an answer to an auth switch can be told apart
// from one computed on the greeting's scramble.
const std::string kNonce2 = "ABCDEFGHIJKLMNOPQRST";

// Runs a one-line Python script with hashlib already imported and returns the first line it
// prints; the expression must not contain double quotes, since the shell command wraps it in them.
std::string Python(const std::string& expression) {
    return FirstLine(CommandOutput("python3 -c \"import hashlib; " + expression + "\""));
}

// Bytes reach Python as hex, so NULs, quotes and high bytes pass through the shell unchanged.
std::string PyBytes(std::string_view bytes) { return "bytes.fromhex('" + ToHex(bytes) + "')"; }

// SHA1(password) XOR SHA1(nonce + SHA1(SHA1(password))), as hex: the nonce goes before the digest
// here.
std::string ExpectedNativeToken(std::string_view password, std::string_view nonce) {
    return Python("s=hashlib.sha1; p=" + PyBytes(password) + "; n=" + PyBytes(nonce) +
                  "; a=s(p).digest(); b=s(n+s(a).digest()).digest(); print(bytes(x^y for x,y in zip(a,b)).hex())");
}

// SHA256(password) XOR SHA256(SHA256(SHA256(password)) + nonce), as hex: here the nonce goes after
// the digest, the reverse of the native token.
std::string ExpectedSha2Token(std::string_view password, std::string_view nonce) {
    return Python("s=hashlib.sha256; p=" + PyBytes(password) + "; n=" + PyBytes(nonce) +
                  "; a=s(p).digest(); b=s(s(a).digest()+n).digest(); print(bytes(x^y for x,y in zip(a,b)).hex())");
}

// The login packet's fields after the 32-byte header.
std::string PluginLoginTail(std::string_view token, std::string_view plugin) {
    // User name and NUL, a one-byte token length and the token, database and NUL, method name and
    // NUL; the single length byte holds the 20-byte SHA1 and 32-byte SHA256 tokens used here.
    return std::string("u\0", 2) + static_cast<char>(token.size()) + std::string(token) + std::string("d\0", 2) +
           std::string(plugin) + '\0';
}

// Four bytes of flags, a four-byte value, one byte and 23 zero bytes: the 32 bytes that
// PluginLoginTail follows.
std::string LoginHeader(uint32_t flags) { return Int4(flags) + Int4(0x40000000) + '\x08' + std::string(23, '\0'); }

// An RSA key pair made by the openssl command for the test.
struct RsaKeys {
    std::string dir, privateFile, publicFile, publicPem;
    RsaKeys() {
        char d[] = "/tmp/nota-rsa-XXXXXX";
        dir = mkdtemp(d);
        privateFile = dir + "/private.pem";
        publicFile = dir + "/public.pem";
        // A fresh 2048-bit pair in a private directory each time; if openssl fails, publicPem
        // stays empty, which the caller catches with its BEGIN PUBLIC KEY assertion.
        CommandOutput("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + privateFile +
                      " 2>/dev/null && openssl pkey -in " + privateFile + " -pubout -out " + publicFile);
        std::ifstream in(publicFile);
        publicPem.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~RsaKeys() { CommandOutput("rm -rf '" + dir + "'"); }
    // RSA-OAEP decryption by the openssl command.
    std::string Decrypt(std::string_view sealed) const {
        std::ofstream(dir + "/sealed.bin", std::ios::binary) << sealed;
        // The result comes back as hex through od, so it compares directly with ToHex; a failed
        // decryption gives an empty line and so a mismatch.
        return FirstLine(CommandOutput("openssl pkeyutl -decrypt -inkey " + privateFile +
                                       " -pkeyopt rsa_padding_mode:oaep -in " + dir +
                                       "/sealed.bin | od -An -v -tx1 | tr -d ' \\n'; echo"));
    }
};

struct LoginMethodsTest : ::testing::Test {
    TFakeServer server;
    TMyConnection connection;

    void SetUp() override {
        connection.SetServer("127.0.0.1");
        connection.SetPort(server.Port());
        connection.SetUsername("u");
        connection.SetPassword(kPassword);
        connection.SetDatabase("d");
        // Five seconds, so that a script that stops answering fails the test instead of hanging
        // it.
        connection.ConnectionTimeout = 5;
    }
    void RequireTls(bool verify = true) {
        // mpSSL makes TLS mandatory; the test certificate serves as the CA, and with verify false
        // the link is still encrypted but the certificate and host go unchecked.
        connection.Options.Protocol = TMyProtocol::mpSSL;
        connection.SSLOptions.CA = TestTlsSetup().certificateFile;
        connection.SSLOptions.VerifyServerCert = verify;
        connection.SSLOptions.VerifyHost = verify;
    }
    // Everything the server received, decrypted where TLS was on.
    std::string Received() const {
        std::string all;
        for (const std::string& p : server.Packets()) all += p;
        // The trailing bytes are added so that a search also covers what the client sent after the
        // last scripted step.
        return all + server.Trailing();
    }
    // Payload of the n-th packet received.
    std::string Payload(size_t n) const {
        return n < server.Packets().size() ? server.Packets()[n].substr(4) : std::string("<none>");
    }
};

TEST_F(LoginMethodsTest, CachingSha2FastPathSendsTheSha256Scramble) {
    server.Send(Packet(0, PluginGreeting("caching_sha2_password")));
    server.ReceivePacket();
    // The OK follows this two-byte reply at once, with no receive in between: the fast path must
    // finish on the scrambled token in the login alone.
    server.Send(Packet(2, "\x01\x03"));
    server.Send(Packet(3, Ok()));
    server.Start();
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    connection.Close();
    server.Join();
    const std::string token = FromHexForTest(ExpectedSha2Token(kPassword, kScramble20));
    EXPECT_EQ(Payload(0), LoginHeader(kPluginFlags) + PluginLoginTail(token, "caching_sha2_password"));
}

TEST_F(LoginMethodsTest, CachingSha2FullAuthenticationOverTlsSendsThePasswordInsideTls) {
    RequireTls();
    // The client answers this greeting with a short SSL request in clear (sequence 1) and then
    // sends the login through TLS as sequence 2, so the server's replies go on at 3 and 5.
    server.Send(Packet(0, PluginGreeting("caching_sha2_password", kCaps41 | kSslCapability)));
    server.ReceivePacket();  // the SSL request, in clear
    server.AcceptTls();
    server.ReceivePacket();  // the login, through TLS
    // After this reply the client sends the password itself as packet 4, which the next receive
    // takes.
    server.Send(Packet(3, "\x01\x04"));
    server.ReceivePacket();
    server.Send(Packet(5, Ok()));
    server.Start();
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    connection.Close();
    server.Join();
    const uint32_t flags = kPluginFlags | CLIENT_SSL;
    // The request in clear holds the flags and nothing else: no user name.
    EXPECT_EQ(Payload(0), LoginHeader(flags));
    const std::string token = FromHexForTest(ExpectedSha2Token(kPassword, kScramble20));
    EXPECT_EQ(Payload(1), LoginHeader(flags) + PluginLoginTail(token, "caching_sha2_password"));
    // The bare password with its NUL: the link is TLS, and Received sees it decrypted.
    EXPECT_EQ(Payload(2), kPassword + '\0');
}

TEST_F(LoginMethodsTest, CachingSha2OnAPlainLinkSendsThePasswordUnderTheServersRsaKey) {
    RsaKeys keys;
    ASSERT_NE(keys.publicPem.find("BEGIN PUBLIC KEY"), std::string::npos);
    // (password + NUL) XOR the nonce, as the server will find after decrypting.
    std::string expectedPlain = kPassword + '\0';
    // The password is XORed with the scramble repeated every 20 bytes; the eight bytes here use
    // only its first eight.
    for (size_t i = 0; i < expectedPlain.size(); ++i) expectedPlain[i] ^= kScramble20[i % 20];

    // Two ways of getting the key: from the file named in SSLOptions, with no extra exchange, or
    // by asking the server, which adds the client's request (sequence 3) and the key reply at 4.
    for (bool keyInSettings : {false, true}) {
        SCOPED_TRACE(keyInSettings ? "key from DBCHAVE" : "key asked of the server");
        TFakeServer s;
        TMyConnection c;
        c.SetServer("127.0.0.1");
        c.SetPort(s.Port());
        c.SetUsername("u");
        c.SetPassword(kPassword);
        c.SetDatabase("d");
        s.Send(Packet(0, PluginGreeting("caching_sha2_password")));
        s.ReceivePacket();
        s.Send(Packet(2, "\x01\x04"));
        // The OK comes at 4 when the sealed password follows the reply directly (sequence 3), and
        // at 6 when the key request and reply come in between.
        uint8_t seq = 4;
        if (keyInSettings) {
            c.SSLOptions.ServerPublicKeyFile = keys.publicFile;
        } else {
            s.ReceivePacket();  // the request for the key
            s.Send(Packet(4, "\x01" + keys.publicPem));
            seq = 6;
        }
        s.ReceivePacket();
        s.Send(Packet(seq, Ok()));
        s.Start();
        c.Open();
        EXPECT_TRUE(c.Connected());
        c.Close();
        s.Join();
        // The login is packet 0; the key request, when there is one, is packet 1 and pushes the
        // sealed password to 2.
        const size_t sealedAt = keyInSettings ? 1 : 2;
        ASSERT_EQ(s.Packets().size(), sealedAt + 1);
        if (!keyInSettings) {
            EXPECT_EQ(s.Packets()[1].substr(4), "\x02");
        }
        const std::string sealed = s.Packets()[sealedAt].substr(4);
        // A 2048-bit RSA block is 256 bytes; openssl must recover the XORed password from it, and
        // the password must not appear in it as is.
        EXPECT_EQ(sealed.size(), 256u);
        EXPECT_EQ(keys.Decrypt(sealed), ToHex(expectedPlain));
        EXPECT_EQ(sealed.find(kPassword), std::string::npos);
    }
}

TEST_F(LoginMethodsTest, AuthSwitchToNativePasswordAnswersTheNewNonce) {
    server.Send(Packet(0, PluginGreeting("caching_sha2_password")));
    server.ReceivePacket();
    // Method name, NUL, new nonce, NUL: the client's answer, packet 1, must be the native token
    // computed on kNonce2.
    server.Send(Packet(2, "\xFEmysql_native_password" + std::string(1, '\0') + kNonce2 + std::string(1, '\0')));
    server.ReceivePacket();
    server.Send(Packet(4, Ok()));
    server.Start();
    connection.Open();
    connection.Close();
    server.Join();
    EXPECT_EQ(ToHex(Payload(1)), ExpectedNativeToken(kPassword, kNonce2));
}

TEST_F(LoginMethodsTest, ServerOfferingPluginsGetsTheNativeTokenAndTheMethodName) {
    // A greeting that names mysql_native_password: the login carries the SHA1 token on the
    // greeting's scramble and names that method.
    server.Send(Packet(0, PluginGreeting("mysql_native_password")));
    server.ReceivePacket();
    server.Send(Packet(2, Ok()));
    server.Start();
    connection.Open();
    connection.Close();
    server.Join();
    const std::string token = FromHexForTest(ExpectedNativeToken(kPassword, kScramble20));
    EXPECT_EQ(Payload(0), LoginHeader(kPluginFlags) + PluginLoginTail(token, "mysql_native_password"));
}

TEST_F(LoginMethodsTest, ClearPasswordGoesOnlyThroughTls) {
    RequireTls(false);
    server.Send(Packet(0, PluginGreeting("mysql_native_password", kCaps41 | kSslCapability)));
    server.ReceivePacket();
    server.AcceptTls();
    server.ReceivePacket();
    // A switch to the clear-text method after a login through TLS: the client answers with the
    // password and a NUL as packet 2; the same switch on a plain link is among the refused cases
    // below.
    server.Send(Packet(3, "\xFEmysql_clear_password" + std::string(1, '\0')));
    server.ReceivePacket();
    server.Send(Packet(5, Ok()));
    server.Start();
    connection.Open();
    connection.Close();
    server.Join();
    EXPECT_EQ(Payload(2), kPassword + '\0');
}

TEST_F(LoginMethodsTest, Ed25519SwitchIsAnsweredWithASignatureOfTheNonce) {
    // 32 bytes: the openssl command signs with the password as the seed.
    const std::string password = "0123456789abcdef0123456789ABCDEF";
    // 32 bytes of nonce, and this switch packet puts no NUL after it.
    const std::string nonce(32, '\x3C');
    connection.SetPassword(password);
    server.Send(Packet(0, PluginGreeting("mysql_native_password")));
    server.ReceivePacket();
    server.Send(Packet(2,
                       "\xFE"
                       "client_ed25519" +
                           std::string(1, '\0') + nonce));
    server.ReceivePacket();
    server.Send(Packet(4, Ok()));
    server.Start();
    connection.Open();
    connection.Close();
    server.Join();
    char d[] = "/tmp/nota-ed-XXXXXX";
    const std::string dir = mkdtemp(d);
    // The same key wrapping and openssl signing as in the Ed25519 tests; the signature comes back
    // as hex through od, to compare with the client's answer, packet 1.
    std::ofstream(dir + "/key.der", std::ios::binary) << FromHexForTest("302e020100300506032b657004220420") + password;
    std::ofstream(dir + "/msg.bin", std::ios::binary) << nonce;
    const std::string expected =
        FirstLine(CommandOutput("openssl pkeyutl -sign -rawin -keyform DER -inkey " + dir + "/key.der -in " + dir +
                                "/msg.bin | od -An -v -tx1 | tr -d ' \\n'; echo"));
    CommandOutput("rm -rf '" + dir + "'");
    EXPECT_EQ(ToHex(Payload(1)), expected);
}

// A server that offers TLS 1.1 at most is refused even where the system's
// OpenSSL configuration allows TLS 1.0: the floor is the program's own. In a
// fresh process, since the configuration is read when OpenSSL loads.
TEST(LoginTlsFloorDeathTest, AServerOfferingOnlyTls11IsRefused) {
    // The threadsafe style runs the scenario in a freshly started copy of the program, so the
    // OPENSSL_CONF set inside it is in place before that process first uses OpenSSL.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto scenario = [] {
        // A system configuration that allows TLS 1.0; the client must refuse the old server
        // regardless.
        setenv("OPENSSL_CONF", PermissiveOpenSslConfig().c_str(), 1);
        TFakeServer server;
        server.Send(Packet(0, PluginGreeting("mysql_native_password", kCaps41 | kSslCapability)));
        server.ReceivePacket();
        server.AcceptOldTls();
        server.ReceivePacket();
        server.Send(Packet(3, Ok()));
        server.Start();
        TMyConnection c;
        c.SetServer("127.0.0.1");
        c.SetPort(server.Port());
        c.SetUsername("u");
        c.SetPassword(kPassword);
        c.ConnectionTimeout = 5;
        c.Options.Protocol = TMyProtocol::mpSSL;
        int code = 0;
        try {
            c.Open();
        } catch (const EMyError& e) {
            code = e.ErrorCode();
        }
        server.Join();
        // Passes only on error 2026 with a single packet received, the SSL request, so no login
        // packet ever went out; 0 signals a pass to the parent.
        return code == 2026 && server.Packets().size() == 1 ? 0 : 1;
    };
    // The child exits with the scenario's result; the empty pattern accepts any output on stderr.
    EXPECT_EXIT(std::exit(scenario()), ::testing::ExitedWithCode(0), "");
}

// Servers that try for a weaker login, or for the password in clear, or
// that send what no real server sends: each is refused with a clear error,
// nothing waits for ever, and the password is never among what they got.
TEST(HostileLoginServers, AreRefusedBeforeTheCredentialLeaves) {
    const std::string longName(300, 'p');
    struct Case {
        const char* name;
        bool tls;
        std::vector<std::string> script;  // "<" receive a packet, "T" accept TLS, "X" close, else send
        int code;
        const char* detail;  // UTF-8 text expected in the message
    };
    // Each script ends at the step the client must refuse; the error code and a word of the
    // message identify the reason.
    const Case cases[] = {
        {"auth switch to an unknown method",
         false,
         {Packet(0, PluginGreeting("mysql_native_password")), "<",
          Packet(2,
                 "\xFE"
                 "dialog" +
                     std::string(1, '\0') + "Password: ")},
         2012,
         "'dialog'"},
        {"auth switch to an over-long method name",
         false,
         {Packet(0, PluginGreeting("mysql_native_password")), "<",
          Packet(2, "\xFE" + longName + std::string(1, '\0') + kNonce2)},
         2012,
         "longo demais"},
        {"a second auth switch",
         false,
         {Packet(0, PluginGreeting("mysql_native_password")), "<",
          Packet(2, "\xFEmysql_native_password" + std::string(1, '\0') + kNonce2), "<",
          Packet(4, "\xFEmysql_clear_password" + std::string(1, '\0'))},
         2012,
         "mais de uma vez"},
        {"clear password asked on a plain link",
         false,
         {Packet(0, PluginGreeting("mysql_native_password")), "<",
          Packet(2, "\xFEmysql_clear_password" + std::string(1, '\0'))},
         2012,
         "texto aberto"},
        {"over-long public key",
         false,
         {Packet(0, PluginGreeting("caching_sha2_password")), "<", Packet(2, "\x01\x04"), "<",
          Packet(4, "\x01-----BEGIN PUBLIC KEY-----\n" + std::string(20000, 'A'))},
         2012,
         "longa demais"},
        {"a key that is not one",
         false,
         {Packet(0, PluginGreeting("caching_sha2_password")), "<", Packet(2, "\x01\x04"), "<",
          Packet(4, "\x01-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n")},
         2012,
         "chave"},
        {"the pre-4.1 scheme asked for after the login",
         false,
         {Packet(0, Greeting()), "<", Packet(2, "\xFE")},
         2012,
         "4.1"},
        {"a server without the 4.1 scheme", false, {Packet(0, Greeting(kCaps41 & ~0x8000))}, 2012, "4.1"},
        {"no TLS offered while it is required",
         true,
         {Packet(0, PluginGreeting("mysql_native_password"))},
         2026,
         "TLS"},
        {"the SSL request dropped",
         true,
         {Packet(0, PluginGreeting("mysql_native_password", kCaps41 | kSslCapability)), "<", "X"},
         2026,
         "TLS"},
        {"the SSL request answered in clear",
         true,
         {Packet(0, PluginGreeting("mysql_native_password", kCaps41 | kSslCapability)), "<", Packet(2, Ok())},
         2026,
         "TLS"},
    };
    // A new server and connection per case, so no state from one script carries over into the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeServer server;
        for (const std::string& step : c.script) {
            if (step == "<")
                server.ReceivePacket();
            else if (step == "X")
                server.Close();
            else if (step == "T")
                server.AcceptTls();
            else
                server.Send(step);
        }
        server.Start();
        TMyConnection connection;
        connection.SetServer("127.0.0.1");
        connection.SetPort(server.Port());
        connection.SetUsername("u");
        connection.SetPassword(kPassword);
        connection.ConnectionTimeout = 5;
        // Only the TLS cases require TLS, with the certificate checked against the test CA.
        if (c.tls) {
            connection.Options.Protocol = TMyProtocol::mpSSL;
            connection.SSLOptions.CA = TestTlsSetup().certificateFile;
            connection.SSLOptions.VerifyServerCert = true;
        }
        try {
            connection.Open();
            ADD_FAILURE() << "Open succeeded";
        } catch (const EMyError& e) {
            EXPECT_EQ(e.ErrorCode(), c.code) << e.Message();
            // The messages are in Cp1252; converting them lets the expected words, written in
            // UTF-8 with their accents, match.
            EXPECT_NE(Cp1252ToUtf8(e.Message()).find(c.detail), std::string::npos) << Cp1252ToUtf8(e.Message());
        }
        // A refused login must not leave the component connected.
        EXPECT_FALSE(connection.Connected());
        server.Join();
        std::string received;
        for (const std::string& p : server.Packets()) received += p;
        received += server.Trailing();
        // Searched in everything received, including bytes after the scripted steps, so a password
        // sent late would still be caught.
        EXPECT_EQ(received.find(kPassword), std::string::npos);
        if (c.tls) {
            // The login packet puts the user name after 23 filler bytes; the
            // bytes "u\0" alone turn up now and then in a TLS hello's random.
            const std::string loginUser = std::string(23, '\0') + std::string("u\0", 2);
            EXPECT_EQ(received.find(loginUser), std::string::npos) << "the user name went out in clear";
        }
    }
}

}  // namespace
}  // namespace nota::test
