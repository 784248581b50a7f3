// The protocol state over an in-memory transport: the bytes of the login,
// reading result sets, the result state and its 2014 guard, errors inside a
// result, further results, local-file requests.
#include <gtest/gtest.h>

#include "db/wire/errors.h"
#include "db/wire/memory_vio.h"
#include "db/wire/protocol.h"
#include "db/wire/session.h"
#include "support/error_of.h"
#include "support/packet_bytes.h"

namespace nota::test {
namespace {

// Logs `s` in to host h as user u with `database`, over whatever transport
// it has.
void LogIn(TMySqlSession& s, const std::string& database, const std::string& password = "", uint32_t flags = 0) {
    s.Host = "h";
    s.User = "u";
    s.Password = password;
    s.Database = database;
    s.Connect(flags);
}

// The number of the protocol error `op` raises; 0 when it raises none.
int ErrorNumberOf(const std::function<void()>& op) {
    try {
        op();
    } catch (const EMySqlException& e) {
        return e.ErrorCode();
    }
    return 0;
}

struct SessionFixture : ::testing::Test {
    TMySqlSession session;
    TMySqlVioMemory* vio = nullptr;

    // Logs in as user u with database d; `replies` follow the login's OK.
    void Login(const std::string& replies, const std::string& greeting = Greeting(), std::string password = "") {
        auto v = std::make_unique<TMySqlVioMemory>(Packet(0, greeting) + Packet(2, Ok()) + replies);
        vio = v.get();
        session.InstallVio(std::move(v));
        ASSERT_EQ(ErrorOf<EMySqlException>(
                      [&] { LogIn(session, "d", password, CLIENT_FOUND_ROWS | CLIENT_MULTI_STATEMENTS); }),
                  "(no error)");
    }
    // Bytes the client wrote after the login packet.
    std::string WrittenAfterLogin() const {
        const std::string& w = vio->Written();
        const size_t loginLength = static_cast<unsigned char>(w[0]) | (static_cast<unsigned char>(w[1]) << 8);
        return w.substr(4 + loginLength);
    }
};

TEST_F(SessionFixture, LoginPacketForUserWithoutPasswordAndDatabase) {
    Login("");
    const std::string expected = Int4(0x3A28F) + Int4(0x40000000) + '\x08' + std::string(23, '\0') +
                                 std::string("u\0", 2) + std::string("\0", 1) + "d";
    EXPECT_EQ(vio->Written(), Packet(1, expected));
    EXPECT_EQ(session.ClientFlags, 0x3A28Fu);
    EXPECT_EQ(session.Greeting.ServerVersion, "5.5.5-10.11.6-Fake");
}

TEST(LoginPacket, EndsWithTheDatabaseNameOrItsZeroByte) {
    const struct {
        const char* database;
        uint16_t caps;
        std::string tail;
    } cases[] = {
        {"d", kCaps41, std::string("u\0\0d", 4)},
        {"", kCaps41, std::string("u\0\0\0", 4)},  // cut here, the server would refuse the login
        {"d", kCaps41 & ~CLIENT_CONNECT_WITH_DB, std::string("u\0\0", 3)},
    };
    for (const auto& c : cases) {
        TMySqlSession s;
        auto v = std::make_unique<TMySqlVioMemory>(Packet(0, Greeting(c.caps)) + Packet(2, Ok()));
        TMySqlVioMemory* vio = v.get();
        s.InstallVio(std::move(v));
        LogIn(s, c.database);
        const std::string& w = vio->Written();
        EXPECT_EQ(w.substr(4 + 32), c.tail) << c.database;
    }
}

TEST_F(SessionFixture, ResultRowsNullsAndEnd) {
    Login(ResultSet({Field("a", MYSQL_TYPE_LONG), Field("b", MYSQL_TYPE_VAR_STRING, 20)},
                    {Row({"1", "one"}), Row({nullptr, ""})}));
    session.Query("SELECT a, b FROM t");
    EXPECT_EQ(WrittenAfterLogin(), Packet(0, "\x03SELECT a, b FROM t"));
    EXPECT_EQ(session.FieldCount, 2u);
    EXPECT_EQ(session.ResultState, TMySqlSession::kFieldsPending);
    // No new command while the result is pending.
    EXPECT_EQ(ErrorNumberOf([&] { session.Ping(); }), CR_COMMANDS_OUT_OF_SYNC);

    TMySqlResultSet* r = session.UseResult();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Fields[1].Name, "b");
    EXPECT_EQ(r->Fields[1].Length, 20u);
    EXPECT_EQ(ErrorOf<EMySqlException>([&] { (void)session.UseResult(); }),
              "Commands out of sync;  You can't run this command now\r\nmysql.status = 2");

    const std::string_view* row = session.FetchRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], "one");
    row = session.FetchRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[0].data(), nullptr);  // NULL
    EXPECT_NE(row[1].data(), nullptr);  // empty, not NULL
    EXPECT_EQ(row[1], "");
    EXPECT_EQ(session.FetchRow(), nullptr);
    EXPECT_EQ(session.ResultState, TMySqlSession::kReady);
    session.FreeResult();
    EXPECT_EQ(session.PendingResult(), nullptr);
}

TEST_F(SessionFixture, ServerErrorInsideRowsLeavesTheConnectionReady) {
    std::string reply = ResultSet({Field("a", MYSQL_TYPE_LONG)}, {});
    reply = reply.substr(0, reply.size() - Packet(0, Eof()).size());  // no final EOF
    reply += Packet(4, Row({"7"})) + Packet(5, Error(1317, "70100", "Query execution was interrupted"));
    reply += Packet(1, Ok(3));
    Login(reply);
    session.Query("SELECT a FROM t");
    ASSERT_NE(session.UseResult(), nullptr);
    ASSERT_NE(session.FetchRow(), nullptr);
    EXPECT_EQ(ErrorNumberOf([&] { (void)session.FetchRow(); }), 1317);
    session.FreeResult();
    session.Query("DELETE FROM t");
    EXPECT_EQ(session.AffectedRows, 3u);
}

TEST_F(SessionFixture, FreeDrainsUnreadRowsAndFurtherResultsFollow) {
    // Two results: rows (more results announced), then an OK.
    std::string reply =
        ResultSet({Field("a", MYSQL_TYPE_LONG)}, {Row({"1"}), Row({"2"})}, 2 | SERVER_MORE_RESULTS_EXISTS);
    reply += Packet(7, Ok(5));  // the sequence runs on across results
    Login(reply + Packet(1, Ok()));
    session.Query("SELECT a FROM t; UPDATE t SET a=a");
    ASSERT_NE(session.UseResult(), nullptr);
    session.FreeResult();
    EXPECT_EQ(session.ResultState, TMySqlSession::kReady);
    ASSERT_TRUE(session.MoreResults());
    session.NextResult();
    EXPECT_EQ(session.FieldCount, 0u);
    EXPECT_EQ(session.AffectedRows, 5u);
    EXPECT_FALSE(session.MoreResults());
    EXPECT_EQ(ErrorNumberOf([&] { session.Ping(); }), 0);
}

TEST_F(SessionFixture, KillAndDatabaseChangeSendTheirCommandAndReadTheReply) {
    Login(Packet(1, Ok()) + Packet(1, Ok()) + Packet(1, Error(1049, "42000", "Unknown database 'nada'")));
    session.Kill(0x01020304);
    session.SelectDatabase("loja");
    EXPECT_EQ(session.Database, "loja");
    EXPECT_EQ(ErrorOf<EMySqlException>([&] { session.SelectDatabase("nada"); }), "\r\n#42000Unknown database 'nada'");
    EXPECT_EQ(session.Database, "loja");  // the refused name is not kept
    EXPECT_EQ(WrittenAfterLogin(),
              Packet(0, std::string("\x0C\x04\x03\x02\x01", 5)) + Packet(0, "\x02loja") + Packet(0, "\x02nada"));
}

TEST_F(SessionFixture, LocalFileRequestIsAnsweredWithNothing) {
    Login(Packet(1, "\xFB/etc/passwd") + Packet(3, Ok()));
    session.Query("LOAD DATA LOCAL INFILE 'x' INTO TABLE t");
    // The query, then one empty packet: no byte of the file.
    EXPECT_EQ(WrittenAfterLogin(), Packet(0, "\x03LOAD DATA LOCAL INFILE 'x' INTO TABLE t") + Packet(2, ""));
}

TEST_F(SessionFixture, MalformedRepliesRaise2027AndCloseTheLink) {
    const std::string cases[] = {
        Packet(1, "\x02") + Packet(2, Field("a", 3)) + Packet(3, Eof()),  // fewer fields than announced
        Packet(1, "\x01") + Packet(2,
                                   "\x03"
                                   "def"),                             // field packet cut short
        Packet(1, std::string("\x00\x01", 2)),                         // OK packet cut short
        Packet(1, ""),                                                 // empty reply
        ResultSet({Field("a", 3), Field("b", 3)}, {Row({"1"})}),       // row with a column missing
        ResultSet({Field("a", 3)}, {std::string("\xFE\x01\x02", 3)}),  // EOF packet cut short
        ResultSet({Field("a", 3)}, {Row({"1"}) + "x"}),                // row with bytes after its last value
        ResultSet({Field("a", 3)}, {Row({nullptr}) + LenEnc("")}),     // a NULL row with an extra empty value
        ResultSet({Field("a", 3) + LenEnc("")}, {Row({"1"})}),         // field packet going on after its block
    };
    for (const std::string& reply : cases) {
        TMySqlSession s;
        auto v = std::make_unique<TMySqlVioMemory>(Packet(0, Greeting()) + Packet(2, Ok()) + reply);
        s.InstallVio(std::move(v));
        LogIn(s, "d");
        const int rc = ErrorNumberOf([&] {
            s.Query("SELECT 1");
            if (s.UseResult() == nullptr) return;
            while (s.FetchRow() != nullptr) {}
        });
        EXPECT_EQ(rc, CR_MALFORMED_PACKET) << testing::PrintToString(reply);
        EXPECT_FALSE(s.IsOpen());
        EXPECT_EQ(s.ResultState, TMySqlSession::kReady);
    }
}

}  // namespace
}  // namespace nota::test
