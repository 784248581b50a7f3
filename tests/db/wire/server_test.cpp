// The layer against the private MariaDB: login and its failures, COM_INIT_DB,
// a column of every mapped type, zero dates, decimals under a "," locale,
// TEXT and BLOB, parameters, statements over 16 MB, ExecSQL, multiple
// results and a link broken by the server.
#include <cmath>

#include "core/locale.h"
#include "core/text.h"
#include "db/db.h"
#include "db/wire/mysql_connection.h"
#include "db/wire/protocol.h"
#include "support/db_test_env.h"
#include "support/error_of.h"

namespace nota::test {
namespace {

using test::DbServerTest;

// Byte offsets of the '?' placeholders of a statement without quoted text.
std::vector<size_t> Marks(const std::string& sql) {
    // Scans every byte and does not skip quoted text. For example, "INSERT INTO p VALUES (?, ?)"
    // gives {22, 25}.
    std::vector<size_t> marks;
    for (size_t i = 0; i < sql.size(); ++i)
        if (sql[i] == '?') marks.push_back(i);
    return marks;
}

// Runs f and returns a copy of the EMyError it throws. Exceptions of any other type pass out of
// the test uncaught.
template <typename F>
EMyError MyErrorOf(F&& f) {
    try {
        f();
    } catch (const EMyError& e) {
        return e;
    }
    // f threw nothing. The failure is recorded without stopping the test, and the returned error
    // has code 0 and an empty message, so the caller's own checks on the code or message fail as
    // well.
    ADD_FAILURE() << "no EMyError";
    return EMyError(0, "");
}

// Opens a record set on `sql` over the test's connection.
struct Query {
    // Bound to the protocol link of the connection given to the constructor, so that connection
    // must already be open.
    TMySQLRecordset rs;
    // Open runs at once, so a statement with no result set raises here, as the record set at the
    // end of ExecSQLAndCommandResults shows.
    Query(TMyConnection& c, const std::string& sql) : rs(c.ProtocolConnection()) {
        rs.Command().SetSQL(sql);
        rs.Open();
    }
    // The name is matched case-insensitively with SameText. The 1-based FieldNo becomes a 0-based
    // index: for example, FieldNo 3 gives 2.
    size_t Col(std::string_view name) const {
        for (const auto& f : rs.Fields())
            if (SameText(f.Name, name)) return static_cast<size_t>(f.FieldNo - 1);
        // On a miss, 0 is returned, so the caller goes on reading the first column after the
        // recorded failure.
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    // Rows count from 0. The row is found by following Next links from First, so reaching a row
    // takes as many steps as its index.
    TVariant Value(size_t row, std::string_view name) {
        TRecordItem* it = rs.First();
        for (size_t i = 0; i < row && it; ++i) it = it->Next;
        return rs.GetValue(it->Record(), Col(name));
    }
    TFieldType Type(std::string_view name) const { return rs.Fields()[Col(name)].DataType; }
};

TEST_F(DbServerTest, LoginRefusalUnknownHostAndClosedPort) {
    EXPECT_TRUE(connection.Connected());
    // The version string starts with "5.5.5-", so its first number is 5.
    EXPECT_EQ(connection.ServerMajor(), 5);  // the server announces itself as 5.5.5-10.x

    TMyConnection wrong;
    Configure(wrong);
    // Appending a character makes the password wrong while the user and host stay valid, so the
    // server refuses the login instead of the link failing.
    wrong.SetPassword(env.Password + "x");
    EMyError e = MyErrorOf([&] { wrong.Open(); });
    EXPECT_EQ(e.ErrorCode(), 1045);
    // The first 8 characters are CR LF, '#' and the five-character SQLSTATE. The same layout
    // appears in the session test as "\r\n#42000Unknown database".
    EXPECT_EQ(e.Message().substr(0, 8), "\r\n#28000");
    EXPECT_FALSE(wrong.Connected());

    TMyConnection nowhere;
    Configure(nowhere);
    // The ".invalid" name never resolves, yet the error still has code 2003 and the same 10061 in
    // its text.
    nowhere.SetServer("no-such-host.invalid");
    e = MyErrorOf([&] { nowhere.Open(); });
    EXPECT_EQ(e.ErrorCode(), 2003);
    EXPECT_EQ(e.Message(), "Can't connect to MySQL server on 'no-such-host.invalid' (10061)");

    TMyConnection closed;
    Configure(closed);
    closed.SetServer("127.0.0.1");
    // Against a refused port, the message gains a second line with the socket error in decimal and
    // hex: 10061 is $274D.
    closed.SetPort(ClosedPort());
    e = MyErrorOf([&] { closed.Open(); });
    EXPECT_EQ(e.ErrorCode(), 2003);
    EXPECT_EQ(e.Message(),
              "Can't connect to MySQL server on '127.0.0.1' (10061)\r\n"
              "Socket error on connect. WSAGetLastError return 10061($274D)");
}

TEST_F(DbServerTest, EmptyServerMeansLocalhost) {
    TMyConnection local;
    Configure(local);
    // An empty server name still connects, so it is taken as the local host.
    local.SetServer("");
    local.Open();
    EXPECT_TRUE(local.Connected());
}

TEST_F(DbServerTest, CharacterSetStatementAfterLogin) {
    const struct {
        bool useUnicode;
        const char* charset;
        const char* expected;
    } cases[] = {
        {false, "", "latin1"},      // nothing sent: the login's latin1 stays
        {false, "ascii", "ascii"},  // SET NAMES ascii
        {true, "ascii", "utf8"},    // SET NAMES utf8 wins over the charset name
    };
    // Each case opens a new connection, because the character set is chosen at login.
    for (const auto& c : cases) {
        TMyConnection other;
        Configure(other);
        other.Options.UseUnicode = c.useUnicode;
        other.Options.Charset = c.charset;
        other.Open();
        const std::string got = Query(other, "SELECT @@character_set_client AS c").Value(0, "c").StringRef();
        // Only the length of the expected name is compared, so a reported name that begins with
        // it, but is longer, still passes.
        EXPECT_EQ(got.substr(0, std::string_view(c.expected).size()), c.expected) << c.charset;
    }
}

// Counts the open and close notifications the connection sends to its registered clients.
struct RecordingClient : TConnectionClient {
    int opened = 0, closing = 0;
    void ConnectionOpened() override { ++opened; }
    void ConnectionClosing() override { ++closing; }
};

TEST_F(DbServerTest, ErrorHandlerCanSilenceAndClientsCloseFirst) {
    // The handler clears the fail flag, so the server error is not raised as EMyError; the call
    // throws EAbort instead.
    connection.OnError = [](TMyConnection&, const EMyError&, bool& fail) { fail = false; };
    EXPECT_THROW(connection.ExecSQL("SELEC 1"), EAbort);
    // Clears the handler so that later errors in this test are raised normally.
    connection.OnError = nullptr;

    RecordingClient client;
    connection.RegisterClient(&client);
    // The registered client hears of the close while the connection is closing.
    connection.Close();
    EXPECT_EQ(client.closing, 1);
    connection.Close();  // already closed: nothing happens
    EXPECT_EQ(client.closing, 1);
    // Reopening sends the opened notice to the same client, which is still registered.
    connection.Open();
    EXPECT_EQ(client.opened, 1);
    connection.UnregisterClient(&client);
    // After UnregisterClient, this close no longer reaches the client, so the count stays at 1.
    connection.Close();
    EXPECT_EQ(client.closing, 1);
}

TEST_F(DbServerTest, DatabaseChangeAndPropertySetters) {
    // The table goes into the test database, so finding it later proves the switch back worked.
    connection.ExecSQL("CREATE TABLE marca (n INT)");
    connection.SetDatabase("mysql");
    EXPECT_EQ(Query(connection, "SELECT DATABASE() AS d").Value(0, "d"), TVariant::FromString("mysql"));

    EMyError e = MyErrorOf([&] { connection.SetDatabase("no_such_database_here"); });
    EXPECT_EQ(e.ErrorCode(), 1049);
    // The component keeps the refused name, unlike TMySqlSession::SelectDatabase, which keeps the
    // previous one.
    EXPECT_EQ(connection.Database(), "no_such_database_here");  // kept although refused
    EXPECT_TRUE(connection.Connected());

    connection.SetDatabase(database);
    // The query finds marca with 0 rows only if the test database is current again.
    EXPECT_EQ(Query(connection, "SELECT COUNT(*) AS n FROM marca").Value(0, "n").AsInteger(), 0);

    // Comparing pointers shows whether the link was rebuilt: the same pointer means no reconnect.
    TMySQLConnection* before = connection.ProtocolConnection();
    connection.SetPort(connection.Port());  // same value: stays open
    EXPECT_EQ(connection.ProtocolConnection(), before);
    // Any port change closes the connection, even before a new open is tried.
    connection.SetPort(env.Port + 1);  // another value: closes
    EXPECT_FALSE(connection.Connected());
    connection.SetPort(env.Port);
    connection.Open();
    // The database name survives the close and is used again when the connection reopens.
    EXPECT_EQ(Query(connection, "SELECT DATABASE() AS d").Value(0, "d"), TVariant::FromString(database));
}

TEST_F(DbServerTest, EveryMappedColumnType) {
    connection.ExecSQL(
        "CREATE TABLE tipos (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, dec_old DECIMAL(10,2), flag TINYINT(1),"
        " tiny TINYINT(4), utiny TINYINT UNSIGNED, small SMALLINT, usmall SMALLINT UNSIGNED, num INT,"
        " unum INT UNSIGNED, f FLOAT, d DOUBLE, ts TIMESTAMP NULL, big BIGINT, bits BIT(12), med MEDIUMINT,"
        " dt DATE, tm TIME, dtm DATETIME, yr YEAR, vc VARCHAR(40), ch CHAR(3), en ENUM('a','b'), st SET('x','y'),"
        " tx TEXT, bl BLOB, lt LONGTEXT)");
    connection.ExecSQL(
        "INSERT INTO tipos VALUES (NULL, -12.34, 1, -100, 200, -30000, 60000, -2000000000, 4000000000, 1.5,"
        " 2.25e100, '2025-01-09 19:30:00', -9000000000000000000, b'101000000001', -8000000, '2024-02-29',"
        " '-12:30:45', '2025-01-09 19:30:00', 2025, 'texto', 'abc', 'b', 'x,y', 'memo', 'blob', 'long')");
    // Only id gets a value, so every other column of row 2 is NULL. The loop checks that on index
    // 1.
    connection.ExecSQL("INSERT INTO tipos (id) VALUES (NULL)");
    Query q(connection, "SELECT * FROM tipos ORDER BY id");
    ASSERT_EQ(q.rs.Count(), 2u);
    const struct {
        const char* column;
        TFieldType type;
        TVariant value;
    } cases[] = {
        {"id", TFieldType::ftInteger, TVariant::FromInteger(1)},
        {"dec_old", TFieldType::ftFloat, TVariant::FromFloat(-12.34)},
        {"flag", TFieldType::ftBoolean, TVariant::FromBoolean(true)},
        {"tiny", TFieldType::ftSmallint, TVariant::FromInteger(-100)},
        {"utiny", TFieldType::ftWord, TVariant::FromInteger(200)},
        {"small", TFieldType::ftSmallint, TVariant::FromInteger(-30000)},
        {"usmall", TFieldType::ftWord, TVariant::FromInteger(60000)},
        {"num", TFieldType::ftInteger, TVariant::FromInteger(-2000000000)},
        {"unum", TFieldType::ftLargeint, TVariant::FromInteger(4000000000)},
        {"f", TFieldType::ftFloat, TVariant::FromFloat(1.5)},
        {"d", TFieldType::ftFloat, TVariant::FromFloat(2.25e100)},
        {"ts", TFieldType::ftDateTime, TVariant::FromDateTime(EncodeDate(2025, 1, 9) + EncodeTime(19, 30, 0, 0))},
        {"big", TFieldType::ftLargeint, TVariant::FromInteger(-9000000000000000000)},
        {"bits", TFieldType::ftLargeint, TVariant::FromInteger(0xA01)},
        {"med", TFieldType::ftInteger, TVariant::FromInteger(-8000000)},
        {"dt", TFieldType::ftDate, TVariant::FromDateTime(EncodeDate(2024, 2, 29))},
        {"tm", TFieldType::ftTime, TVariant::FromDateTime(-(12.5 / 24 + 45 / 86400.0))},
        {"dtm", TFieldType::ftDateTime, TVariant::FromDateTime(EncodeDate(2025, 1, 9) + EncodeTime(19, 30, 0, 0))},
        {"yr", TFieldType::ftWord, TVariant::FromInteger(2025)},
        {"vc", TFieldType::ftString, TVariant::FromString("texto")},
        {"ch", TFieldType::ftString, TVariant::FromString("abc")},
        {"en", TFieldType::ftString, TVariant::FromString("b")},
        {"st", TFieldType::ftString, TVariant::FromString("x,y")},
        {"tx", TFieldType::ftMemo, TVariant::FromString("memo")},
        {"bl", TFieldType::ftBlob, TVariant::FromString("blob")},
        {"lt", TFieldType::ftMemo, TVariant::FromString("long")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(q.Type(c.column), c.type) << c.column;
        const TVariant v = q.Value(0, c.column);
        // Floats and dates are compared within 1e-12 of the expected value's size. For 2.25e100
        // that allows 2.25e88.
        if (c.value.Type() == TVarType::Float || c.value.Type() == TVarType::Date)
            EXPECT_NEAR(v.AsFloat(), c.value.AsFloat(), std::fabs(c.value.AsFloat()) * 1e-12) << c.column;
        else
            EXPECT_EQ(v, c.value) << c.column << " " << v.AsString();
        // id is skipped because row 2 got 2 from AUTO_INCREMENT, not NULL.
        if (std::string_view(c.column) != "id") {
            EXPECT_TRUE(q.Value(1, c.column).IsNull()) << c.column;
        }
    }
    const auto& fields = q.rs.Fields();
    // LONGTEXT reports the largest 32-bit length, 2^32 - 1.
    EXPECT_EQ(fields[q.Col("lt")].Length, 4294967295u);
    // Size comes from the declared VARCHAR(40).
    EXPECT_EQ(fields[q.Col("vc")].Size, 40u);
    EXPECT_TRUE(fields[q.Col("id")].IsPrimaryKey && fields[q.Col("id")].IsAutoIncrement);
    EXPECT_TRUE(fields[q.Col("ch")].Fixed);
    ASSERT_EQ(q.rs.Tables().size(), 1u);
    // Each entry of Tables is a pair, and its second member is the table name.
    EXPECT_EQ(q.rs.Tables()[0].second, "tipos");
}

TEST_F(DbServerTest, ZeroDatesReadAsNull) {
    // Clearing sql_mode lets the server store '0000-00-00' instead of refusing it.
    connection.ExecSQL("SET SESSION sql_mode = ''");
    connection.ExecSQL("CREATE TABLE z (d DATE, t DATETIME)");
    connection.ExecSQL(
        "INSERT INTO z VALUES ('0000-00-00', '0000-00-00 00:00:00'), ('2025-01-09', '2025-01-09 19:30:00')");
    Query q(connection, "SELECT d, t FROM z");
    EXPECT_TRUE(q.Value(0, "d").IsNull());
    EXPECT_TRUE(q.Value(0, "t").IsNull());
    // A real date in the same column still converts normally. Only zeros read as NULL.
    EXPECT_DOUBLE_EQ(q.Value(1, "t").AsFloat(), EncodeDate(2025, 1, 9) + EncodeTime(19, 30, 0, 0));

    TMySQLRecordset zeros(connection.ProtocolConnection());
    // With NullForZeroDate off, zero dates come back as kZeroDate instead of NULL.
    zeros.Options.NullForZeroDate = false;
    zeros.Command().SetSQL("SELECT d, t FROM z");
    zeros.Open();
    EXPECT_EQ(zeros.GetFloat(zeros.First()->Record(), 0), kZeroDate);
    EXPECT_EQ(zeros.GetFloat(zeros.First()->Record(), 1), kZeroDate);
}

TEST_F(DbServerTest, DecimalsAndParametersUnderCommaLocale) {
    // The settings are saved so the process-wide format can be restored before the checks.
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(BrazilianFormatSettings());
    connection.ExecSQL(
        "CREATE TABLE p (valor DECIMAL(10,2), nome VARCHAR(40), dia DATE, quando DATETIME, ok TINYINT(1))");
    TMySQLCommand insert(connection.ProtocolConnection());
    const std::string sql = "INSERT INTO p VALUES (?, ?, ?, ?, ?)";
    // The marks give the byte offset of each '?', which tells the command where to write each
    // parameter.
    insert.SetSQL(sql, Marks(sql));
    insert.Params().resize(5);
    insert.Params()[0].SetAsFloat(1234.5);
    insert.Params()[1].SetAsString("D'Avila");
    insert.Params()[2].SetAsDate(EncodeDate(2025, 1, 9));
    insert.Params()[3].SetAsDateTime(EncodeDate(2025, 1, 9) + EncodeTime(8, 5, 0, 0));
    insert.Params()[4].SetAsBoolean(true);
    std::string sent;
    insert.OnStatement = [&](const std::string& s) { sent = s; };
    insert.Execute();
    // Even under the comma locale, 1234.5 is written with a point. The quote is escaped with a
    // backslash, dates use ISO form, and the boolean is written as a bit literal.
    EXPECT_EQ(sent, "INSERT INTO p VALUES (1234.5, 'D\\'Avila', '2025-01-09', '2025-01-09 08:05:00', b'1')");
    EXPECT_EQ(insert.RowsAffected(), 1);
    connection.ExecSQL("INSERT INTO p (valor) VALUES (12.50)");

    Query q(connection, "SELECT * FROM p");
    // Restored only after the SELECT, so both the insert and the read ran under the comma locale.
    SetFormatSettings(saved);
    // 1234.5 and 12.5 are exact in binary floating point, so exact equality holds.
    EXPECT_EQ(q.Value(0, "valor").AsFloat(), 1234.5);
    EXPECT_EQ(q.Value(0, "nome"), TVariant::FromString("D'Avila"));
    EXPECT_EQ(q.Value(0, "ok"), TVariant::FromBoolean(true));
    EXPECT_EQ(q.Value(1, "valor").AsFloat(), 12.5);
}

TEST_F(DbServerTest, TextBlobAndCodePage) {
    connection.ExecSQL("CREATE TABLE b (tx TEXT, bl BLOB, nome VARCHAR(20))");
    std::string binary;
    // All 256 byte values, including 0 and the bytes the escaping handles, must survive the round
    // trip.
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    const AnsiString accented = Ansi("Ação € ç");
    TMySQLCommand insert(connection.ProtocolConnection());
    const std::string sql = "INSERT INTO b VALUES (?, ?, ?)";
    insert.SetSQL(sql, Marks(sql));
    insert.Params().resize(3);
    insert.Params()[0].SetAsString(accented + "\r\nlinha 2");
    // DataType is set before Value, so the parameter is sent as a blob rather than as text in the
    // code page.
    insert.Params()[1].DataType = TFieldType::ftBlob;
    insert.Params()[1].Value = TVariant::FromString(binary);
    insert.Params()[2].SetAsString(accented);
    insert.Execute();
    Query q(connection, "SELECT tx, bl, nome, HEX(nome) AS h FROM b");
    EXPECT_EQ(q.Type("tx"), TFieldType::ftMemo);
    EXPECT_EQ(q.Type("bl"), TFieldType::ftBlob);
    EXPECT_EQ(q.Value(0, "tx").StringRef(), accented + "\r\nlinha 2");
    EXPECT_EQ(q.Value(0, "bl").StringRef(), binary);
    EXPECT_EQ(q.Value(0, "nome").StringRef(), accented);
    // The server holds the CP1252 bytes themselves (the euro sign is 0x80).
    EXPECT_EQ(q.Value(0, "h").StringRef(), "41E7E36F208020E7");
}

TEST_F(DbServerTest, StatementsAndRowsOverSixteenMegabytes) {
    connection.ExecSQL("CREATE TABLE grande (dados LONGBLOB)");
    // 17 MiB is more than one protocol packet can carry, since the payload limit is 2^24 - 1
    // bytes, so both the statement and the row span several packets.
    std::string big(17 * 1024 * 1024, 'g');
    // A letter every 4099 bytes means that a chunk lost or moved at a packet boundary shifts these
    // marks and breaks the comparison.
    for (size_t i = 0; i < big.size(); i += 4099) big[i] = static_cast<char>('a' + i % 26);
    connection.ExecSQL("INSERT INTO grande VALUES ('" + big + "')");
    Query q(connection, "SELECT dados, LENGTH(dados) AS n FROM grande");
    EXPECT_EQ(q.Value(0, "n").AsInteger(), static_cast<int64_t>(big.size()));
    // EXPECT_TRUE keeps a failure from printing both 17 MiB strings.
    EXPECT_TRUE(q.Value(0, "dados").StringRef() == big);
}

TEST_F(DbServerTest, ExecSQLAndCommandResults) {
    connection.ExecSQL("CREATE TABLE Saida (Codigonota INT PRIMARY KEY, cancelado CHAR(1))");
    connection.ExecSQL("INSERT INTO Saida VALUES (5, 'N'), (6, 'N')");
    const std::string update = "Update Saida set cancelado='S' Where Codigonota= 5";
    for (int round = 0; round < 2; ++round) {
        // ExecSQL gives a Null variant for a statement without a result set.
        EXPECT_EQ(connection.ExecSQL(update).Type(), TVarType::Null);
        // Rows matched, not rows changed: the second round changes nothing.
        EXPECT_EQ(connection.ProtocolConnection()->Session()->AffectedRows, 1u) << round;
    }
    TMySQLCommand cmd(connection.ProtocolConnection());
    std::string sent;
    cmd.OnStatement = [&](const std::string& s) { sent = s; };
    cmd.SetSQL(update);
    // With no parameters, the text reaches OnStatement unchanged.
    cmd.Execute();
    EXPECT_EQ(sent, update);
    EXPECT_EQ(cmd.RowsAffected(), 1);

    TMySQLRecordset rs(connection.ProtocolConnection());
    rs.Command().SetSQL(update);
    // A record set needs a statement that returns rows. An UPDATE raises EDatabaseError.
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { rs.Open(); }), "Query must return exactly result set - use Execute");

    // Several statements: a plain execution reads every result, and an error
    // in a later one is raised.
    connection.ExecSQL("SELECT 1; SELECT * FROM Saida; UPDATE Saida SET cancelado='N'");
    // The first statement succeeds, and the error of the second, an unknown table (1146), is still
    // raised.
    EXPECT_EQ(MyErrorOf([&] { connection.ExecSQL("SELECT 1; SELECT * FROM nao_existe"); }).ErrorCode(), 1146);
    // A record set takes the first result with rows; the rest is dropped.
    Query q(connection, "UPDATE Saida SET cancelado='S'; SELECT Codigonota FROM Saida ORDER BY 1; SELECT 2");
    // The UPDATE ran before the SELECT, and its two rows are the ones read. The final SELECT 2 is
    // dropped.
    EXPECT_EQ(q.rs.Count(), 2u);
    // ORDER BY 1 puts 5 first, so row index 1 holds 6.
    EXPECT_EQ(q.Value(1, "Codigonota").AsInteger(), 6);
    EXPECT_EQ(Query(connection, "SELECT COUNT(*) AS n FROM Saida WHERE cancelado='S'").Value(0, "n").AsInteger(), 2);
    // An error in a result after the one read is not dropped with its rows:
    // a later statement or a procedure's second select that fails raises.
    // The server may also end a result's rows with an error (a subquery that
    // returns two rows for the second row): dropping the rows keeps it.
    connection.ExecSQL("CREATE TABLE dupla (i INT)");
    connection.ExecSQL("INSERT INTO dupla VALUES (2), (1)");
    const std::string subquery = "SELECT i, (SELECT i FROM dupla WHERE i >= x.i) AS s FROM dupla x";
    // For the row with i = 1, the subquery matches both 2 and 1, so the server stops the rows with
    // error 1242.
    EXPECT_EQ(MyErrorOf([&] { connection.ExecSQL(subquery); }).ErrorCode(), 1242);
    // The same error comes through when a value list is passed.
    EXPECT_EQ(MyErrorOf([&] { connection.ExecSQL(subquery, {TVariant::FromInteger(1)}); }).ErrorCode(), 1242);
    EXPECT_EQ(MyErrorOf([&] { connection.ExecSQL("SELECT 1; " + subquery); }).ErrorCode(), 1242);
    connection.ExecSQL("CREATE PROCEDURE dois() BEGIN SELECT 1 AS a; SELECT * FROM nao_existe; END");
    for (const char* sql :
         {"SELECT 1 AS a; SELECT * FROM nao_existe", "SELECT 1 AS a; SELECT 2; SELEC 3", "CALL dois()"}) {
        TMySQLRecordset failing(connection.ProtocolConnection());
        failing.Command().SetSQL(sql);
        // SELEC is a syntax error (1064). The other two statements fail on the unknown table
        // (1146).
        const int expected = std::string_view(sql).find("SELEC 3") != std::string_view::npos ? 1064 : 1146;
        EXPECT_EQ(MyErrorOf([&] { failing.Open(); }).ErrorCode(), expected) << sql;
        // A failed open leaves the record set inactive.
        EXPECT_FALSE(failing.Active()) << sql;
        // The next query must work, which shows the rest of the failed reply was read off the
        // link.
        EXPECT_EQ(Query(connection, "SELECT 4 AS n").Value(0, "n").AsInteger(), 4) << sql;
    }

    // A server error leaves the connection usable.
    EXPECT_EQ(MyErrorOf([&] { connection.ExecSQL("SELEC 1"); }).ErrorCode(), 1064);
    // The server error did not close the component.
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(Query(connection, "SELECT 3 AS n").Value(0, "n").AsInteger(), 3);
}

TEST_F(DbServerTest, ExecSQLWritesParameterValuesIntoTheText) {
    connection.ExecSQL(
        "CREATE TABLE Saida (Codigonota INT PRIMARY KEY, Cliente VARCHAR(40), Total DOUBLE, "
        "cancelado CHAR(1))");
    connection.ExecSQL("INSERT INTO Saida VALUES (7, 'X', 0, 'N'), (8, 'Y', 0, 'N')");
    // Values go in by the order the names first appear; a repeated name takes
    // its one value everywhere; names beyond the values are NULL; quotes in a
    // text value cannot end the literal early.
    connection.ExecSQL(
        "UPDATE Saida SET Cliente = :nome, Total = :total, cancelado = :c "
        "WHERE Codigonota = :num OR Codigonota = :NUM + 100",
        {TVariant::FromString("D'AVILA ' OR 1=1 -- "), TVariant::FromFloat(12.5), TVariant::FromString("S"),
         TVariant::FromInteger(7)});
    // The whole text, quotes and "--" included, is stored as one value in Cliente.
    Query changed(connection, "SELECT Cliente, Total, cancelado FROM Saida WHERE Codigonota = 7");
    EXPECT_EQ(changed.Value(0, "Cliente").AsString(), "D'AVILA ' OR 1=1 -- ");
    EXPECT_EQ(changed.Value(0, "Total").AsFloat(), 12.5);
    EXPECT_EQ(changed.Value(0, "cancelado").AsString(), "S");
    // The second condition works out to 7 + 100 = 107, which matches no row, so row 8 keeps 'Y'.
    EXPECT_EQ(Query(connection, "SELECT Cliente FROM Saida WHERE Codigonota = 8").Value(0, "Cliente").AsString(), "Y");
    // Only :a has a value, so :b becomes NULL.
    connection.ExecSQL("UPDATE Saida SET Cliente = :a, cancelado = :b WHERE Codigonota = 8",
                       {TVariant::FromString("Z")});
    Query nulled(connection, "SELECT Cliente, cancelado FROM Saida WHERE Codigonota = 8");
    EXPECT_EQ(nulled.Value(0, "Cliente").AsString(), "Z");
    EXPECT_TRUE(nulled.Value(0, "cancelado").IsNull());
}

TEST_F(DbServerTest, FetchInBlocksAndClose) {
    connection.ExecSQL("CREATE TABLE n (i INT)");
    connection.ExecSQL("INSERT INTO n VALUES (1), (2), (3), (4), (5)");
    TMySQLRecordset rs(connection.ProtocolConnection());
    rs.FetchAll = false;
    // With FetchAll off, Open reads only the first 2 rows, and each Fetch reads up to 2 more.
    rs.FetchRows = 2;
    rs.Command().SetSQL("SELECT i FROM n ORDER BY i");
    rs.Open();
    EXPECT_EQ(rs.Count(), 2u);
    EXPECT_FALSE(rs.FetchedAll());
    // Another command must wait for the pending rows.
    EXPECT_EQ(MyErrorOf([&] { connection.ExecSQL("SELECT 1"); }).ErrorCode(), 2014);
    EXPECT_TRUE(rs.Fetch());
    EXPECT_EQ(rs.Count(), 4u);
    // The last block holds just row 5, and the record set now knows that all rows are read.
    EXPECT_TRUE(rs.Fetch());
    EXPECT_EQ(rs.Count(), 5u);
    EXPECT_TRUE(rs.FetchedAll());
    // Once all rows are read, Fetch reports false and reads nothing.
    EXPECT_FALSE(rs.Fetch());
    EXPECT_EQ(rs.GetInteger(rs.Last()->Record(), 0), 5);

    // Closing with rows unread drops them; the connection goes on.
    rs.Open();
    rs.Close();
    EXPECT_EQ(rs.Count(), 0u);
    // The drop on Close left the link ready for a new command.
    connection.ExecSQL("SELECT 1");
}

TEST_F(DbServerTest, FetchOnAConnectionClosedUnderTheRecordSetReportsTheLinkGone) {
    connection.ExecSQL("CREATE TABLE n (i INT)");
    connection.ExecSQL("INSERT INTO n VALUES (1), (2), (3)");
    TMySQLRecordset rs(connection.ProtocolConnection());
    rs.FetchAll = false;
    // Blocks of one row leave two rows unread when the link is cut.
    rs.FetchRows = 1;
    rs.Command().SetSQL("SELECT i FROM n");
    rs.Open();
    // Cuts only the protocol link, beneath both the record set and the component.
    connection.ProtocolConnection()->Disconnect();
    const EMyError e = MyErrorOf([&] { (void)rs.Fetch(); });
    EXPECT_EQ(e.ErrorCode(), 2006);
    EXPECT_EQ(e.Message(), "MySQL server has gone away");
    // The failure marks the record set as fully fetched and keeps the one row already read.
    EXPECT_TRUE(rs.FetchedAll());
    EXPECT_EQ(rs.Count(), 1u);
    // A lost link closes the component, as for one the server broke.
    EXPECT_FALSE(connection.Connected());
}

TEST_F(DbServerTest, LinkBrokenByTheServerClosesTheComponent) {
    bool eventSeen = false;
    // The handler leaves fail alone, so the error is still raised after the handler records it.
    connection.OnError = [&](TMyConnection&, const EMyError& e, bool&) { eventSeen = e.IsBrokenLink(); };
    // The thread id from the server greeting is the id the server's KILL takes.
    const uint32_t id = connection.ProtocolConnection()->Session()->Greeting.ThreadId;
    TMyConnection killer;
    Configure(killer);
    // A second connection ends the first one on the server side.
    killer.ExecSQL("KILL " + std::to_string(id));
    // The first command after the kill finds the link broken.
    const EMyError e = MyErrorOf([&] { connection.ExecSQL("SELECT 1"); });
    EXPECT_TRUE(e.IsBrokenLink()) << e.ErrorCode() << e.Message();
    EXPECT_TRUE(eventSeen);
    EXPECT_FALSE(connection.Connected());
    // ExecSQL connects again.
    connection.ExecSQL("SELECT 1");
    EXPECT_TRUE(connection.Connected());
}

}  // namespace
}  // namespace nota::test
