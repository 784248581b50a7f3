// The client against scripted servers on loopback: the exact login packet,
// greetings a current server does not send, the refused pre-4.1 switch,
// packets out of order, and a server that goes away in the middle of a result.
#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/wire/password.h"
#include "db/wire/protocol.h"
#include "db/wire/recordset.h"
#include "support/fake_server.h"
#include "support/packet_bytes.h"

namespace nota::test {
namespace {

struct FakeServerTest : ::testing::Test {
    TFakeServer server;
    TMyConnection connection;

    void SetUp() override {
        connection.SetServer("127.0.0.1");
        connection.SetPort(server.Port());
        connection.SetUsername("u");
        connection.SetDatabase("d");
    }
    // Opens and expects EMyError; returns it.
    EMyError OpenFails() {
        try {
            connection.Open();
        } catch (const EMyError& e) {
            return e;
        }
        ADD_FAILURE() << "Open succeeded";
        return EMyError(0, "");
    }
};

TEST_F(FakeServerTest, LoginPacketByteForByte) {
    server.Send(Packet(0, Greeting()));
    server.ReceivePacket();
    server.Send(Packet(2, Ok()));
    server.Start();
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.ServerVersion(), "5.5.5");
    connection.Close();
    server.Join();
    const std::string expected = Int4(0x3A28F) + Int4(0x40000000) + '\x08' + std::string(23, '\0') +
                                 std::string("u\0", 2) + std::string("\0", 1) + "d";
    ASSERT_EQ(server.Packets().size(), 1u);
    EXPECT_EQ(server.Packets()[0], Packet(1, expected));
    // Close says goodbye with COM_QUIT.
    EXPECT_EQ(server.Trailing(), Packet(0, "\x01"));
}

TEST_F(FakeServerTest, GreetingWithoutSecondScramblePartSendsPlaceholder) {
    server.Send(Packet(0, Greeting(kCaps41, false)));
    server.ReceivePacket();
    server.Send(Packet(2, Ok()));
    server.Start();
    connection.SetPassword("segredo");
    connection.Open();
    connection.Close();
    server.Join();
    ASSERT_EQ(server.Packets().size(), 1u);
    const std::string& login = server.Packets()[0];
    EXPECT_EQ(login.substr(4 + 32), std::string("u\0xxxxxxxx\0d", 12));
}

// The pre-4.1 token can be cracked offline from what crosses the network: a
// server that asks for it after the login is refused, and the token never
// goes out (the login packet carried only the 4.1 token).
TEST_F(FakeServerTest, PreFourOneSwitchIsRefusedWithoutSendingTheOldToken) {
    server.Send(Packet(0, Greeting()));
    server.ReceivePacket();
    server.Send(Packet(2, "\xFE"));
    server.ReceivePacket();
    server.Send(Packet(4, Ok()));
    server.Start();
    connection.SetPassword("password");
    const EMyError e = OpenFails();
    EXPECT_EQ(e.ErrorCode(), 2012);
    EXPECT_EQ(e.Message().substr(0, 27), "Error in server handshake\r\n");
    EXPECT_FALSE(connection.Connected());
    server.Join();
    ASSERT_EQ(server.Packets().size(), 1u);
    EXPECT_EQ(server.Trailing(), "");
    EXPECT_EQ(server.Packets()[0].find(ScramblePasswordOld("password", kScramble20.substr(0, 8))), std::string::npos);
}

TEST_F(FakeServerTest, PacketsOutOfOrder) {
    server.Send(Packet(1, Greeting()));
    server.Start();
    const EMyError e = OpenFails();
    EXPECT_EQ(e.ErrorCode(), 1156);
    EXPECT_EQ(e.Message(), "\r\nReceiveHeader: Net packets out of order: received[1], expected[0]");
    EXPECT_FALSE(connection.Connected());
}

TEST_F(FakeServerTest, ErrorInsteadOfGreetingAndRefusedLogin) {
    server.Send(Packet(0, Error(1040, "08004", "Too many connections")));
    server.Start();
    const EMyError e = OpenFails();
    EXPECT_EQ(e.ErrorCode(), 1040);
    EXPECT_EQ(e.Message(), "\r\n#08004Too many connections");
}

TEST_F(FakeServerTest, UnexpectedLoginReplyIsAHandshakeError) {
    // A server of the generation without the second scramble part answers
    // the placeholder with a reply of its own exchange.
    server.Send(Packet(0, Greeting(kCaps41, false)));
    server.ReceivePacket();
    server.Send(Packet(2, std::string(24, '\x01')));
    server.Start();
    connection.SetPassword("segredo");
    EXPECT_EQ(OpenFails().ErrorCode(), 2012);
    EXPECT_FALSE(connection.Connected());
}

TEST_F(FakeServerTest, ServerClosingMidResultIsALostConnection) {
    std::string reply = ResultSet({Field("a", MYSQL_TYPE_LONG)}, {Row({"1"}), Row({"2"})});
    reply.resize(reply.size() - Packet(0, Eof()).size() - Packet(0, Row({"2"})).size());  // stop after row 1
    server.Send(Packet(0, Greeting()));
    server.ReceivePacket();
    server.Send(Packet(2, Ok()));
    server.ReceivePacket();
    server.Send(reply);
    server.Close();
    server.Start();
    connection.Open();
    TMySQLRecordset rs(connection.ProtocolConnection());
    rs.Command().SetSQL("SELECT a FROM t");
    try {
        rs.Open();
        FAIL();
    } catch (const EMyError& e) {
        EXPECT_EQ(e.ErrorCode(), 2013);
        EXPECT_EQ(e.Message().substr(0, 44), "Lost connection to MySQL server during query");
    }
    // A broken link closes the component; it can be opened again later.
    EXPECT_FALSE(connection.Connected());
    EXPECT_FALSE(rs.Active());
}

// Before the login is accepted the server has no business sending more than
// a few dozen bytes: a header announcing a huge packet is refused at once
// instead of the client reading (and buffering) what it announces.
TEST(FakeServerLogin, OversizedPacketsBeforeLoginAreRefusedAtOnce) {
    // 100 KB of a packet announced as 0xFFFFFF bytes: a client that read on
    // would meet the close and report a lost connection instead.
    const std::string huge = Int3(0xFFFFFF) + std::string(1, '\0') + std::string(100 * 1024, 'x');
    const std::string hugeReply = Int3(0xFFFFFF) + std::string(1, '\2') + std::string(100 * 1024, 'x');
    struct Case {
        const char* name;
        bool greetingFirst;
        std::string bytes;
    };
    const Case cases[] = {
        {"endless greeting", false, huge},
        {"endless login reply", true, hugeReply},
    };
    for (const Case& c : cases) {
        TFakeServer server;
        if (c.greetingFirst) {
            server.Send(Packet(0, Greeting()));
            server.ReceivePacket();
        }
        server.Send(c.bytes);
        server.Close();
        server.Start();
        TMyConnection connection;
        connection.SetServer("127.0.0.1");
        connection.SetPort(server.Port());
        connection.SetUsername("u");
        try {
            connection.Open();
            ADD_FAILURE() << c.name << ": Open succeeded";
        } catch (const EMyError& e) {
            EXPECT_EQ(e.ErrorCode(), 2027) << c.name << ": " << e.Message();
        }
        EXPECT_FALSE(connection.Connected()) << c.name;
        server.Join();
    }
}

}  // namespace
}  // namespace nota::test
