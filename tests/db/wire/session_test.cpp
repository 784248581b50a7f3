// The protocol state over an in-memory transport: the bytes of the login,
// reading result sets, the result state and its 2014 guard, errors inside a
// result, further results, local-file requests.
#include <gtest/gtest.h>

#include "db/wire/api.h"
#include "db/wire/errors.h"
#include "db/wire/memory_vio.h"
#include "db/wire/protocol.h"
#include "db/wire/session.h"
#include "support/packet_bytes.h"

namespace nota::test {
namespace {

struct SessionFixture : ::testing::Test {
    TMySqlSession session;
    TMySqlVioMemory* vio = nullptr;
    TMySQLAPI& api = MySQLAPI();

    // Logs in as user u with database d; `replies` follow the login's OK.
    void Login(const std::string& replies, const std::string& greeting = Greeting(), std::string password = "") {
        auto v = std::make_unique<TMySqlVioMemory>(Packet(0, greeting) + Packet(2, Ok()) + replies);
        vio = v.get();
        session.InstallVio(std::move(v));
        ASSERT_TRUE(api.mysql_real_connect(&session, "h", "u", password, "d", 0, {},
                                           CLIENT_FOUND_ROWS | CLIENT_MULTI_STATEMENTS))
            << session.LastError;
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
    EXPECT_EQ(TMySQLAPI::mysql_get_server_info(&session), "5.5.5-10.11.6-Fake");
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
        ASSERT_TRUE(MySQLAPI().mysql_real_connect(&s, "h", "u", "", c.database, 0, {}, 0));
        const std::string& w = vio->Written();
        EXPECT_EQ(w.substr(4 + 32), c.tail) << c.database;
    }
}

TEST_F(SessionFixture, ResultRowsNullsAndEnd) {
    Login(ResultSet({Field("a", MYSQL_TYPE_LONG), Field("b", MYSQL_TYPE_VAR_STRING, 20)},
                    {Row({"1", "one"}), Row({nullptr, ""})}));
    ASSERT_EQ(api.mysql_real_query(&session, "SELECT a, b FROM t"), 0);
    EXPECT_EQ(WrittenAfterLogin(), Packet(0, "\x03SELECT a, b FROM t"));
    EXPECT_EQ(TMySQLAPI::mysql_field_count(&session), 2u);
    EXPECT_EQ(session.ResultState, TMySqlSession::kFieldsPending);
    // No new command while the result is pending.
    EXPECT_EQ(api.mysql_ping(&session), CR_COMMANDS_OUT_OF_SYNC);

    TMySqlResultSet* r = api.mysql_use_result(&session);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Fields[1].Name, "b");
    EXPECT_EQ(r->Fields[1].Length, 20u);
    EXPECT_EQ(api.mysql_use_result(&session), nullptr);
    EXPECT_EQ(TMySQLAPI::mysql_error(&session), "Commands out of sync;  You can't run this command now\r\nmysql.status = 2");

    const std::string_view* row = api.mysql_fetch_row(&session, r);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], "one");
    row = api.mysql_fetch_row(&session, r);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[0].data(), nullptr);  // NULL
    EXPECT_NE(row[1].data(), nullptr);  // empty, not NULL
    EXPECT_EQ(row[1], "");
    EXPECT_EQ(api.mysql_fetch_row(&session, r), nullptr);
    EXPECT_EQ(TMySQLAPI::mysql_errno(&session), 0);
    EXPECT_EQ(session.ResultState, TMySqlSession::kReady);
    api.mysql_free_result(&session, r);
}

TEST_F(SessionFixture, ServerErrorInsideRowsLeavesTheConnectionReady) {
    std::string reply = ResultSet({Field("a", MYSQL_TYPE_LONG)}, {});
    reply = reply.substr(0, reply.size() - Packet(0, Eof()).size());  // no final EOF
    reply += Packet(4, Row({"7"})) + Packet(5, Error(1317, "70100", "Query execution was interrupted"));
    reply += Packet(1, Ok(3));
    Login(reply);
    ASSERT_EQ(api.mysql_real_query(&session, "SELECT a FROM t"), 0);
    TMySqlResultSet* r = api.mysql_use_result(&session);
    ASSERT_NE(api.mysql_fetch_row(&session, r), nullptr);
    EXPECT_EQ(api.mysql_fetch_row(&session, r), nullptr);
    EXPECT_EQ(TMySQLAPI::mysql_errno(&session), 1317);
    api.mysql_free_result(&session, r);
    EXPECT_EQ(api.mysql_real_query(&session, "DELETE FROM t"), 0);
    EXPECT_EQ(TMySQLAPI::mysql_affected_rows(&session), 3u);
}

TEST_F(SessionFixture, FreeDrainsUnreadRowsAndFurtherResultsFollow) {
    // Two results: rows (more results announced), then an OK.
    std::string reply = ResultSet({Field("a", MYSQL_TYPE_LONG)}, {Row({"1"}), Row({"2"})}, 2 | SERVER_MORE_RESULTS_EXISTS);
    reply += Packet(7, Ok(5));  // the sequence runs on across results
    Login(reply + Packet(1, Ok()));
    ASSERT_EQ(api.mysql_real_query(&session, "SELECT a FROM t; UPDATE t SET a=a"), 0);
    api.mysql_free_result(&session, api.mysql_use_result(&session));
    EXPECT_EQ(session.ResultState, TMySqlSession::kReady);
    ASSERT_TRUE(api.mysql_more_results(&session));
    ASSERT_EQ(api.mysql_next_result(&session), 0);
    EXPECT_EQ(TMySQLAPI::mysql_field_count(&session), 0u);
    EXPECT_EQ(TMySQLAPI::mysql_affected_rows(&session), 5u);
    EXPECT_FALSE(api.mysql_more_results(&session));
    EXPECT_EQ(api.mysql_ping(&session), 0);
}

TEST_F(SessionFixture, LocalFileRequestIsAnsweredWithNothing) {
    Login(Packet(1, "\xFB/etc/passwd") + Packet(3, Ok()));
    ASSERT_EQ(api.mysql_real_query(&session, "LOAD DATA LOCAL INFILE 'x' INTO TABLE t"), 0);
    // The query, then one empty packet: no byte of the file.
    EXPECT_EQ(WrittenAfterLogin(), Packet(0, "\x03LOAD DATA LOCAL INFILE 'x' INTO TABLE t") + Packet(2, ""));
}

TEST_F(SessionFixture, MalformedRepliesRaise2027AndCloseTheLink) {
    const std::string cases[] = {
        Packet(1, "\x02") + Packet(2, Field("a", 3)) + Packet(3, Eof()),  // fewer fields than announced
        Packet(1, "\x01") + Packet(2, "\x03" "def"),                     // field packet cut short
        Packet(1, std::string("\x00\x01", 2)),                           // OK packet cut short
        Packet(1, ""),                                                    // empty reply
        ResultSet({Field("a", 3), Field("b", 3)}, {Row({"1"})}),          // row with a column missing
        ResultSet({Field("a", 3)}, {std::string("\xFE\x01\x02", 3)}),     // EOF packet cut short
        ResultSet({Field("a", 3)}, {Row({"1"}) + "x"}),                   // row with bytes after its last value
        ResultSet({Field("a", 3)}, {Row({nullptr}) + LenEnc("")}),        // a NULL row with an extra empty value
        ResultSet({Field("a", 3) + LenEnc("")}, {Row({"1"})}),            // field packet going on after its block
    };
    for (const std::string& reply : cases) {
        TMySqlSession s;
        auto v = std::make_unique<TMySqlVioMemory>(Packet(0, Greeting()) + Packet(2, Ok()) + reply);
        s.InstallVio(std::move(v));
        ASSERT_TRUE(api.mysql_real_connect(&s, "h", "u", "", "d", 0, {}, 0));
        int rc = api.mysql_real_query(&s, "SELECT 1");
        if (rc == 0) {
            TMySqlResultSet* r = api.mysql_use_result(&s);
            while (api.mysql_fetch_row(&s, r) != nullptr) {
            }
            rc = TMySQLAPI::mysql_errno(&s);
        }
        EXPECT_EQ(rc, CR_MALFORMED_PACKET) << testing::PrintToString(reply);
        EXPECT_FALSE(s.IsOpen());
        EXPECT_EQ(s.ResultState, TMySqlSession::kReady);
    }
}

}  // namespace
}  // namespace nota::test
