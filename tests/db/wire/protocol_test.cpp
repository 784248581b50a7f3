// The protocol layers without a server: digests and password tokens, bounded
// packet reads and the writes that match them, framing, greeting, login flags
// and error texts.
#include <gtest/gtest.h>

#include <functional>

#include "db/wire/errors.h"
#include "db/wire/greeting.h"
#include "db/wire/memory_vio.h"
#include "db/wire/framing.h"
#include "db/wire/packet_writer.h"
#include "db/wire/password.h"
#include "db/wire/protocol.h"
#include "db/wire/sha1.h"
#include "support/packet_bytes.h"

namespace nota::test {
namespace {

// Builds lowercase hex with two characters per byte, high nibble first, so a digest compares
// directly with a written hex string; for example, byte 0xda gives "d" then "a".
std::string Hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

// Runs f and returns the ErrorCode of an EMySqlException it throws, or 0 when f returns normally;
// exceptions of other types are not caught here.
template <typename F>
int ErrorCodeOf(F&& f) {
    try {
        f();
    } catch (const EMySqlException& e) {
        return e.ErrorCode();
    }
    return 0;
}

TEST(Sha1, PublishedVectors) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases) {
        const TSha1Digest d = TSha1::Hash(c.input);
        // On failure only the input length is printed, which identifies the case without dumping
        // the million-character text.
        EXPECT_EQ(Hex(d.data(), d.size()), c.digest) << c.input.size();
    }
    // Fed in uneven pieces, the digest is the same.
    TSha1 s;
    const std::string text(200, 'x');
    // Steps of 7 over 200 bytes give 28 pieces of 7 and a last piece of 4 (starting at 196), so
    // the final block boundary falls mid-piece.
    for (size_t i = 0; i < text.size(); i += 7) s.Update(std::string_view(text).substr(i, 7));
    const TSha1Digest pieces = s.Final();
    EXPECT_EQ(pieces, TSha1::Hash(text));
}

TEST(Password, OldHashMatchesServerValues) {
    // The server's OLD_PASSWORD() of these texts; blanks do not count.
    EXPECT_EQ(HashPasswordOld("password"), std::make_pair(0x5d2e1939u, 0x3cc5ef67u));
    EXPECT_EQ(HashPasswordOld("secret pw"), std::make_pair(0x2bbca6f3u, 0x5174be7bu));
    // A tab is skipped like a space, so both texts hash as "secretpw".
    EXPECT_EQ(HashPasswordOld("secretpw"), HashPasswordOld("secret\tpw"));
}

TEST(Password, OldTokenIsEightPrintableCharacters) {
    const std::string t = ScramblePasswordOld("nota", "abcdefgh");
    ASSERT_EQ(t.size(), 8u);
    // Every character of the old-style token is at least 0x40, and changing one character of the
    // seed changes the token.
    for (const char c : t) EXPECT_GE(static_cast<unsigned char>(c), 0x40);
    EXPECT_NE(t, ScramblePasswordOld("nota", "abcdefgi"));
    EXPECT_EQ(ScramblePassword41("nota", kScramble20).size(), 20u);
}

TEST(PacketReader, ReadsTypedValues) {
    const std::string bytes =
        std::string("\x01\x02\x03", 3) + "\xFC\x10\x27" + "\xFB" + LenEnc("hey") + std::string("ab\0cd", 5);
    TPacketReader r(bytes);
    EXPECT_EQ(r.ReadInt1(), 1);
    EXPECT_EQ(r.ReadInt2(), 0x0302);
    EXPECT_EQ(r.ReadLenEncInt(), 10000u);
    bool isNull = false;
    // With the flag argument, FB is accepted and reported as NULL. Without it, the same byte
    // throws (see the FB case below).
    r.ReadLenEncInt(isNull);
    EXPECT_TRUE(isNull);
    EXPECT_EQ(r.ReadLenEncString(isNull), "hey");
    EXPECT_EQ(r.ReadZString(), "ab");
    EXPECT_EQ(r.ReadZString(), "cd");  // no zero byte: taken to the end
    EXPECT_TRUE(r.AtEnd());
}

// Each case holds fewer bytes than its read needs, and every one must throw CR_MALFORMED_PACKET.
// For example, FC announces 2 bytes but 1 follows, FE announces 8 but 3 follow, 05 announces 5
// with "abc", and a length of UINT64_MAX has one byte behind it.
TEST(PacketReader, ReadsPastTheEndAreMalformed) {
    const struct {
        std::string bytes;
        std::function<void(TPacketReader&)> read;
    } cases[] = {
        {"", [](TPacketReader& r) { r.ReadInt1(); }},
        {"\x01", [](TPacketReader& r) { r.ReadInt2(); }},
        {"\x01\x02", [](TPacketReader& r) { r.ReadInt3(); }},
        {"\x01\x02\x03", [](TPacketReader& r) { r.ReadInt4(); }},
        {"1234567", [](TPacketReader& r) { r.ReadInt8(); }},
        {"\xFC\x01", [](TPacketReader& r) { r.ReadLenEncInt(); }},
        {"\xFE\x01\x02\x03", [](TPacketReader& r) { r.ReadLenEncInt(); }},
        {"\xFF", [](TPacketReader& r) { r.ReadLenEncInt(); }},
        {"\xFB", [](TPacketReader& r) { r.ReadLenEncInt(); }},  // NULL where a number must be
        {"\x05"
         "abc",
         [](TPacketReader& r) {
             bool n;
             r.ReadLenEncString(n);
         }},
        {"\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
         "x",
         [](TPacketReader& r) {
             bool n;
             r.ReadLenEncString(n);
         }},
        {"ab", [](TPacketReader& r) { r.Skip(3); }},
        {"ab", [](TPacketReader& r) { r.At(2); }},
    };
    for (const auto& c : cases) {
        TPacketReader r(c.bytes);
        EXPECT_EQ(ErrorCodeOf([&] { c.read(r); }), CR_MALFORMED_PACKET) << c.bytes;
    }
}

TEST(PacketWriter, WritesWhatTheReaderReadsBack) {
    // Length-coded integers at each width's edges, and the exact bytes of each.
    const struct {
        uint64_t value;
        std::string bytes;
    } lengths[] = {
        {0, std::string("\x00", 1)},
        {250, "\xFA"},
        {251, std::string("\xFC\xFB\x00", 3)},
        {0xFFFF, "\xFC\xFF\xFF"},
        {0x10000, std::string("\xFD\x00\x00\x01", 4)},
        {0xFFFFFF, "\xFD\xFF\xFF\xFF"},
        {0x1000000, std::string("\xFE\x00\x00\x00\x01\x00\x00\x00\x00", 9)},
        {UINT64_MAX, "\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
    };
    for (const auto& c : lengths) {
        TByteBuffer out;
        TPacketWriter(out).WriteLenEncInt(c.value);
        EXPECT_EQ(out.View(), c.bytes) << c.value;
        TPacketReader r(out.View());
        EXPECT_EQ(r.ReadLenEncInt(), c.value);
        // AtEnd shows the reader used exactly the bytes the writer produced, no more and no fewer.
        EXPECT_TRUE(r.AtEnd());
    }

    TByteBuffer out;
    TPacketWriter w(out);
    // The values use the distinct bytes 01 through 12 hex, laid out in order, so a wrong width or
    // byte order shows up in the read-back.
    w.WriteInt1(0x01);
    w.WriteInt2(0x0302);
    w.WriteInt3(0x060504);
    w.WriteInt4(0x0A090807);
    w.WriteInt8(0x1211100F0E0D0C0BULL);
    w.WriteZString("user");
    w.WriteRepeated(0, 3);
    w.WriteBytes("db");
    TPacketReader r(out.View());
    EXPECT_EQ(r.ReadInt1(), 0x01);
    EXPECT_EQ(r.ReadInt2(), 0x0302);
    EXPECT_EQ(r.ReadInt3(), 0x060504u);
    EXPECT_EQ(r.ReadInt4(), 0x0A090807u);
    EXPECT_EQ(r.ReadInt8(), 0x1211100F0E0D0C0BULL);
    EXPECT_EQ(r.ReadZString(), "user");
    EXPECT_EQ(r.ReadBytes(3), std::string(3, '\0'));
    EXPECT_EQ(r.ReadRest(), "db");
}

// Feed gives net a fresh in-memory transport that serves input. vio is only a raw pointer once
// ownership moves into net, so it refers to the transport of the latest Feed only.
struct NetFixture : ::testing::Test {
    TMySqlVioMemory* vio = nullptr;
    TMySqlNet net;
    void Feed(std::string input) {
        auto v = std::make_unique<TMySqlVioMemory>(std::move(input));
        v->Connect();
        vio = v.get();
        net.SetVio(std::move(v));
    }
};

TEST_F(NetFixture, PayloadOfExactlyMaxSizeIsFollowedByEmptyPacket) {
    Feed("");
    net.BeginPacket().WriteRepeated('q', kMaxPacketPayload);
    net.Send();
    const std::string& w = vio->Written();
    // A payload of exactly the maximum size needs a full frame, header FF FF FF with sequence 0,
    // and then an empty frame with sequence 1 to mark its end.
    ASSERT_EQ(w.size(), 4 + kMaxPacketPayload + 4);
    EXPECT_EQ(w.substr(0, 4), std::string("\xFF\xFF\xFF\x00", 4));
    EXPECT_EQ(w.substr(4 + kMaxPacketPayload), std::string("\x00\x00\x00\x01", 4));
    EXPECT_EQ(w.find_first_not_of('q', 4), 4 + kMaxPacketPayload);
}

TEST_F(NetFixture, LongPayloadIsSplitAndReassembled) {
    Feed("");
    const std::string payload = std::string(kMaxPacketPayload, 'a') + "tail";
    net.BeginPacket().WriteBytes(payload);
    net.Send();
    const std::string w = vio->Written();
    // With 4 bytes over the maximum, the second frame's header is 04 00 00 with sequence 1,
    // followed by "tail".
    EXPECT_EQ(w.substr(4 + kMaxPacketPayload, 8), std::string("\x04\x00\x00\x01tail", 8));

    // What was written reads back as one message.
    TMySqlNet reader;
    auto v = std::make_unique<TMySqlVioMemory>(w);
    v->Connect();
    reader.SetVio(std::move(v));
    const TPacketReader m = reader.ReadMessage();
    EXPECT_EQ(m.Size(), payload.size());
    EXPECT_EQ(m.Whole().substr(m.Size() - 5), "atail");
    // Two frames were read, numbered 0 and 1, so the next expected sequence is 2.
    EXPECT_EQ(reader.Sequence(), 2);
}

TEST_F(NetFixture, SequenceMismatchShortReadAndErrorPacket) {
    // The net expects sequence 0 first, so a packet numbered 1 is refused with 1156.
    Feed(Packet(1, "x"));
    try {
        net.ReadMessage();
        FAIL();
    } catch (const EMySqlException& e) {
        EXPECT_EQ(e.ErrorCode(), 1156);
        EXPECT_EQ(e.Message(), "\r\nReceiveHeader: Net packets out of order: received[1], expected[0]");
    }

    // The header announces 10 bytes but only 5 follow. Running out of input is reported as
    // CR_SERVER_LOST, not as a malformed packet.
    Feed(Int3(10) + '\0' + "short");
    EXPECT_EQ(ErrorCodeOf([&] { net.ReadMessage(); }), CR_SERVER_LOST);

    // The reset puts the counter back to 0, so the error packet numbered 0 is in order whatever
    // the failed reads left behind.
    net.ResetSequence();
    Feed(Packet(0, Error(1045, "28000", "Access denied")));
    try {
        net.ReadMessage();
        FAIL();
    } catch (const EMySqlException& e) {
        EXPECT_EQ(e.ErrorCode(), 1045);
        // A server error comes back as its code, with the message built from CRLF, '#', the SQL
        // state and then the text.
        EXPECT_EQ(e.Message(), "\r\n#28000Access denied");
    }
}

TEST(Greeting, FieldsAndShortForms) {
    TServerGreeting g = ParseGreeting(TPacketReader(Greeting()));
    EXPECT_EQ(g.ServerVersion, "5.5.5-10.11.6-Fake");
    EXPECT_EQ(g.ThreadId, 42u);
    EXPECT_EQ(g.Scramble, kScramble20);
    EXPECT_EQ(g.Capabilities, kCaps41);
    EXPECT_EQ(g.Charset, 8);

    // The short form carries only the first 8 scramble bytes, and HasFullScramble reports that.
    g = ParseGreeting(TPacketReader(Greeting(kCaps41, false)));
    EXPECT_EQ(g.Scramble, kScramble20.substr(0, 8));
    EXPECT_FALSE(g.HasFullScramble());

    try {
        ParseGreeting(TPacketReader(Greeting(kCaps41, true, 9)));
        FAIL();
    } catch (const EMySqlException& e) {
        EXPECT_EQ(e.ErrorCode(), CR_VERSION_ERROR);
        EXPECT_EQ(e.Message(), "Protocol mismatch. Server Version = 9 Client Version = 10");
    }
    const std::string g10 = Greeting();
    // A greeting cut at any of these offsets must throw CR_MALFORMED_PACKET instead of reading
    // past the cut.
    for (size_t cut : {1u, 5u, 23u, 30u, 32u, 34u})
        EXPECT_EQ(ErrorCodeOf([&] { ParseGreeting(TPacketReader(std::string_view(g10).substr(0, cut))); }),
                  CR_MALFORMED_PACKET)
            << cut;
}

TEST(LoginFlags, NegotiatedWithServer) {
    const uint32_t requested = CLIENT_FOUND_ROWS | CLIENT_MULTI_STATEMENTS;
    // The result is the requested flags combined with what the server offers. Dropping the
    // server's 4.1 flag removes only that bit.
    EXPECT_EQ(LoginClientFlags(requested, 0, kCaps41, false), 0x3A28Fu);
    // A pre-4.1 server: the 4.1 protocol flag is dropped, the rest stays.
    EXPECT_EQ(LoginClientFlags(requested, 0, kCaps41 & ~CLIENT_PROTOCOL_41, false), 0x3A28Fu & ~CLIENT_PROTOCOL_41);
    // Compression only when both sides have it; SSL only when asked for.
    EXPECT_EQ(LoginClientFlags(requested | CLIENT_COMPRESS, 0, kCaps41, false) & CLIENT_COMPRESS, CLIENT_COMPRESS);
    EXPECT_EQ(LoginClientFlags(requested | CLIENT_COMPRESS, 0, kCaps41 & ~CLIENT_COMPRESS, false) & CLIENT_COMPRESS,
              0u);
    // CLIENT_SSL stays off when it is not requested, even against a server mask of 0xFFFF.
    EXPECT_EQ(LoginClientFlags(requested, 0, 0xFFFF, false) & CLIENT_SSL, 0u);
}

TEST(ErrorTexts, TableFormattingAndClassification) {
    EXPECT_EQ(ClientErrorText(2000), "Unknown MySQL error");
    EXPECT_EQ(ClientErrorText(2046), "Wrong or unknown protocol");
    EXPECT_EQ(ClientErrorText(2047), "Invalid connection handle");
    // Only codes 2000 through 2047 have texts; 1999 and 2048 give empty strings.
    EXPECT_EQ(ClientErrorText(1999), "");
    EXPECT_EQ(ClientErrorText(2048), "");
    // The arguments fill the text's slots in order, and extra text is appended after CRLF. Without
    // it, nothing is appended.
    EXPECT_EQ(EMySqlException::Client(2003, {"db.loja", "10061"}, "Socket error on connect. x").Message(),
              "Can't connect to MySQL server on 'db.loja' (10061)\r\nSocket error on connect. x");
    EXPECT_EQ(EMySqlException::Client(2003, {"db.loja", "10061"}).Message(),
              "Can't connect to MySQL server on 'db.loja' (10061)");
    // The double space is part of the table text and is kept.
    EXPECT_EQ(EMySqlException::Client(2014).Message(), "Commands out of sync;  You can't run this command now");
    EXPECT_EQ(EMySqlException::Client(3000).Message(), "");

    const struct {
        int code;
        bool broken;
    } links[] = {{1053, true}, {2003, true}, {2006, true}, {2013, true}, {2014, false}, {1045, false}, {1062, false}};
    // Lost-connection codes 1053, 2003, 2006 and 2013 count as a broken link. 2014 and ordinary
    // server errors such as 1045 and 1062 do not.
    for (const auto& l : links) EXPECT_EQ(EMyError(l.code, "").IsBrokenLink(), l.broken) << l.code;
    EXPECT_TRUE(EMyError(1062, "").IsDuplicateKey());
    EXPECT_EQ(EMyError(1064, "\r\n#42000You have an error ... near 'FORM t' at line 12").LineNumber(), 12);
    EXPECT_EQ(EMyError(1045, "line 12").LineNumber(), 0);
}

}  // namespace
}  // namespace nota::test
