// Logins against the private MariaDB that current stores meet: an ed25519
// account, an account that requires TLS, the certificate checks, the pool
// over TLS, and a list of servers where the first is down or dies in the
// middle of a session.
#include <algorithm>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/text.h"
#include "db/db.h"
#include "db/pool_manager.h"
#include "db/wire/mysql_connection.h"
#include "db/wire/protocol.h"
#include "support/db_test_env.h"
#include "support/fake_server.h"
#include "support/fake_smtp_tls.h"
#include "support/packet_bytes.h"

namespace nota::test {
namespace {

struct ServerLoginTest : DbServerTest {
    // A connection as `user`, over TLS checked against the test CA when `tls`.
    void Prepare(TMyConnection& c, const std::string& user, const std::string& password, bool tls) {
        Configure(c);
        c.SetUsername(user);
        c.SetPassword(password);
        c.ConnectionTimeout = 10;
        if (tls) {
            ASSERT_FALSE(env.Ca.empty()) << "NOTA_DB_CA is not set: " << kDbSettingsMissing;
            c.Options.Protocol = TMyProtocol::mpSSL;
            c.SSLOptions.CA = env.Ca;
            c.SSLOptions.VerifyServerCert = true;
            c.SSLOptions.VerifyHost = true;
        }
    }
    int OpenError(TMyConnection& c, std::string* message = nullptr) {
        try {
            c.Open();
        } catch (const EMyError& e) {
            if (message) *message = Cp1252ToUtf8(e.Message());
            return e.ErrorCode();
        }
        return 0;
    }
};

TEST_F(ServerLoginTest, AccountsOnEd25519AndRequiringTlsLogInAndRefuseWrongPasswords) {
    struct Case {
        const char* user;
        std::string suffix;
        bool tls;
        int plainResult;  // without TLS: 0 logged in, else the error
    };
    const Case cases[] = {{"nota_ed25519", "-ed25519", false, 0},
                          {"nota_ed25519", "-ed25519", true, 0},
                          {"nota_tls", "-tls", true, 1045}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.tls ? " over TLS" : ""));
        TMyConnection right;
        Prepare(right, c.user, env.Password + c.suffix, c.tls);
        if (!c.tls && c.plainResult != 0) {
            EXPECT_EQ(OpenError(right), c.plainResult);
            continue;
        }
        std::string message;
        ASSERT_EQ(OpenError(right, &message), 0) << message;
        EXPECT_EQ(FirstRowValue(right, "SELECT CURRENT_USER()"), std::string(c.user) + "@%");
        EXPECT_EQ(FirstRowValue(right, "SHOW SESSION STATUS LIKE 'Ssl_cipher'", 1) != "", c.tls);
        right.Close();

        TMyConnection wrong;
        Prepare(wrong, c.user, env.Password + c.suffix + "x", c.tls);
        EXPECT_EQ(OpenError(wrong), 1045);
    }
    // The account that requires TLS is refused by the server on a plain link.
    TMyConnection plain;
    Prepare(plain, "nota_tls", env.Password + "-tls", false);
    EXPECT_EQ(OpenError(plain), 1045);
}

TEST_F(ServerLoginTest, TheLinkIsEncryptedAndTheCertificateChecked) {
    TMyConnection c;
    Prepare(c, env.User, env.Password, true);
    ASSERT_EQ(OpenError(c), 0);
    const std::string version = FirstRowValue(c, "SHOW SESSION STATUS LIKE 'Ssl_version'", 1);
    EXPECT_TRUE(version == "TLSv1.2" || version == "TLSv1.3") << version;
    c.Close();

    struct Refusal {
        const char* name;
        std::string ca;
        std::string host;
        bool verifyHost;
        const char* detail;
    };
    const Refusal refusals[] = {
        {"a CA that did not sign the certificate", TestTlsSetup().certificateFile, "127.0.0.1", true,
         "certificate verify failed"},
        {"a name the certificate does not carry", env.Ca, "localhost", true, "certificate verify failed"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        TMyConnection bad;
        Prepare(bad, env.User, env.Password, true);
        bad.SetServer(r.host);
        bad.SSLOptions.CA = r.ca;
        bad.SSLOptions.VerifyHost = r.verifyHost;
        std::string message;
        EXPECT_EQ(OpenError(bad, &message), 2026) << message;
        EXPECT_NE(message.find(r.detail), std::string::npos) << message;
        EXPECT_FALSE(bad.Connected());
    }
    // Checking the authority only (VERIFY_CA) accepts the other name.
    TMyConnection caOnly;
    Prepare(caOnly, env.User, env.Password, true);
    caOnly.SetServer("localhost");
    caOnly.SSLOptions.VerifyHost = false;
    std::string message;
    EXPECT_EQ(OpenError(caOnly, &message), 0) << message;
}

TEST_F(ServerLoginTest, PooledConnectionsFollowTheTlsSettings) {
    TMyConnection c;
    Prepare(c, env.User, env.Password, true);
    c.Pooling = true;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(OpenError(c), 0);
        EXPECT_NE(FirstRowValue(c, "SHOW SESSION STATUS LIKE 'Ssl_cipher'", 1), "") << round;
        c.Close();
    }
}

TEST_F(ServerLoginTest, AListOfServersGoesOnPastOneThatIsDown) {
    TMyConnection c;
    Prepare(c, env.User, env.Password, false);
    c.SetPort(ClosedPort());
    c.SetServer(env.Host + " , " + env.Host + ":" + std::to_string(env.Port));
    std::string message;
    ASSERT_EQ(OpenError(c, &message), 0) << message;
    EXPECT_EQ(c.ServerInUse(), env.Host + ":" + std::to_string(env.Port));
    c.Close();

    // A refused password stops the walk: the next server would say the same.
    TMyConnection refused;
    Prepare(refused, env.User, env.Password + "x", false);
    refused.SetServer(env.Host + "," + env.Host + ":" + std::to_string(ClosedPort()));
    EXPECT_EQ(OpenError(refused), 1045);
}

// A host that takes no connection at all (a listener whose queue is full
// drops further attempts) gets its share of the time-out, not all of it.
TEST_F(ServerLoginTest, AServerThatDoesNotAnswerLeavesTimeForTheNext) {
    const int hole = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(hole, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(hole, 0), 0);
    socklen_t len = sizeof a;
    getsockname(hole, reinterpret_cast<sockaddr*>(&a), &len);
    std::vector<int> queued;
    for (int i = 0; i < 3; ++i) {
        queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(queued.back(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    TMyConnection c;
    Prepare(c, env.User, env.Password, false);
    c.ConnectionTimeout = 4;
    c.SetServer("127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "," + env.Host + ":" + std::to_string(env.Port));
    std::string message;
    EXPECT_EQ(OpenError(c, &message), 0) << message;
    EXPECT_TRUE(c.Connected());
    c.Close();
    for (int fd : queued) ::close(fd);
    ::close(hole);
}

// The first server logs in and dies at the first statement; the next action
// reconnects, and with the first gone it lands on the second.
TEST_F(ServerLoginTest, ALinkLostInTheMiddleOfASessionReconnectsToTheNextServer) {
    for (bool pooling : {false, true}) {
        SCOPED_TRACE(pooling ? "pooled" : "not pooled");
        auto first = std::make_unique<TFakeServer>();
        first->Send(Packet(0, Greeting()));
        first->ReceivePacket();
        first->Send(Packet(2, Ok()));
        first->ReceivePacket();  // the statement
        first->Close();
        first->Start();
        TMyConnection c;
        Prepare(c, env.User, env.Password, false);
        c.Pooling = pooling;
        c.SetServer("127.0.0.1:" + std::to_string(first->Port()) + ",127.0.0.1:" + std::to_string(env.Port));
        ASSERT_EQ(OpenError(c), 0);
        EXPECT_EQ(c.ServerVersionFull(), "5.5.5-10.11.6-Fake");
        try {
            c.ExecSQL("DO 1");
            ADD_FAILURE() << "the statement went through a closed link";
        } catch (const EMyError& e) {
            EXPECT_TRUE(e.IsBrokenLink()) << e.ErrorCode();
        }
        EXPECT_FALSE(c.Connected());
        first.reset();  // the first server is gone for good
        c.ExecSQL("DO 1");
        EXPECT_TRUE(c.Connected());
        EXPECT_NE(c.ServerVersionFull().find("MariaDB"), std::string::npos) << c.ServerVersionFull();
        EXPECT_EQ(c.ServerInUse(), "127.0.0.1");  // on Port: no port shown
        c.Close();
    }
}

// A check after the login can send the walk on: a cluster node that is up
// but not ready answers 1047, and the next node is taken.
TEST_F(ServerLoginTest, ACheckAfterLoginCanSkipANodeThatIsNotReady) {
    TFakeServer notReady;
    notReady.Send(Packet(0, Greeting()));
    notReady.ReceivePacket();
    notReady.Send(Packet(2, Ok()));
    notReady.Start();
    TMySQLConnection c;
    TLoginParams p = connection.PoolParameters().Login;
    p.Server = "127.0.0.1:" + std::to_string(notReady.Port()) + "," + env.Host + ":" + std::to_string(env.Port);
    p.Database.clear();
    c.SetParams(p);
    int checks = 0;
    c.AfterLogin = [&](TMySQLConnection& x) {
        ++checks;
        if (x.ServerVersionFull().find("Fake") != std::string::npos)
            throw EMyError(1047, "\r\n#08S01WSREP has not yet prepared node for application use");
    };
    c.Connect();
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(c.ServerInUse().Port, env.Port);
    c.Disconnect();
}

}  // namespace
}  // namespace nota::test

namespace nota::test {
namespace {

// What a scripted cluster node answers after the login, step by step.
struct NodeScript {
    const char* name;
    const char* wsrepOn;  // nullptr: the server does not know the variable (1193)
    const char* ready;    // wsrep_ready, when asked
    bool expectSyncWait;  // the session's wait is set
    bool walksOn;         // the login goes on to the next server
};

// A node's script: greeting, login OK, then the answers of `n`.
void Script(TFakeServer& node, const NodeScript& n) {
    node.Send(Packet(0, Greeting()));
    node.ReceivePacket();
    node.Send(Packet(2, Ok()));
    node.ReceivePacket();  // SELECT @@wsrep_on
    if (n.wsrepOn == nullptr) {
        node.Send(Packet(1, Error(1193, "HY000", "Unknown system variable 'wsrep_on'")));
        return;
    }
    node.Send(ResultSet({Field("@@wsrep_on", MYSQL_TYPE_LONGLONG)}, {Row({n.wsrepOn})}));
    if (std::string(n.wsrepOn) != "1") return;
    node.ReceivePacket();  // SHOW STATUS LIKE 'wsrep_ready'
    node.Send(ResultSet({Field("Variable_name", MYSQL_TYPE_VAR_STRING, 64), Field("Value", MYSQL_TYPE_VAR_STRING, 64)},
                        {Row({"wsrep_ready", n.ready})}));
    if (std::string(n.ready) != "ON") {
        node.ReceivePacket();  // its state, for the message
        node.Send(
            ResultSet({Field("Variable_name", MYSQL_TYPE_VAR_STRING, 64), Field("Value", MYSQL_TYPE_VAR_STRING, 64)},
                      {Row({"wsrep_local_state_comment", "Initialized"})}));
        return;
    }
    node.ReceivePacket();  // SET SESSION wsrep_sync_wait
    node.Send(Packet(1, Ok()));
}

// After the login the connection asks whether the server is a cluster node
// and whether that node is ready: a node cut off from its cluster sends the
// walk on to the next server, a ready one gets the session's read wait, and
// a server without cluster support is used as it is.
TEST_F(ServerLoginTest, ClusterNodeIsCheckedAfterLogin) {
    for (const NodeScript& n :
         {NodeScript{"no such variable", nullptr, nullptr, false, false},
          NodeScript{"cluster support off", "0", nullptr, false, false},
          NodeScript{"node ready", "1", "ON", true, false}, NodeScript{"node not ready", "1", "OFF", false, true}}) {
        SCOPED_TRACE(n.name);
        TFakeServer node;
        Script(node, n);
        node.Start();
        TMySQLConnection c;
        TLoginParams p = connection.PoolParameters().Login;
        p.Server = "127.0.0.1:" + std::to_string(node.Port()) + "," + env.Host + ":" + std::to_string(env.Port);
        p.Database.clear();
        p.ClusterSyncWait = 1;
        c.SetParams(p);
        c.Connect();
        EXPECT_EQ(c.ServerInUse().Port, n.walksOn ? env.Port : node.Port());
        // The private test server is a single server: never a cluster node.
        EXPECT_EQ(c.OnClusterNode(), n.expectSyncWait);
        c.Disconnect();
        node.Join();
        const std::vector<std::string>& got = node.Packets();
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[1].substr(4), "\x03SELECT @@wsrep_on");
        const bool setWait = std::any_of(got.begin(), got.end(), [](const std::string& s) {
            return s.find("SET SESSION wsrep_sync_wait = 1") != std::string::npos;
        });
        EXPECT_EQ(setWait, n.expectSyncWait);
    }
}

// Left at -1 the connection sends nothing after the login.
TEST_F(ServerLoginTest, NoClusterQueriesUnlessAskedFor) {
    TFakeServer node;
    node.Send(Packet(0, Greeting()));
    node.ReceivePacket();
    node.Send(Packet(2, Ok()));
    node.ReceivePacket();  // the next thing the client sends
    node.Start();
    TMySQLConnection c;
    TLoginParams p = connection.PoolParameters().Login;
    p.Server = "127.0.0.1";
    p.Port = node.Port();
    p.Database.clear();
    c.SetParams(p);
    c.Connect();
    EXPECT_FALSE(c.OnClusterNode());
    c.Disconnect();
    node.Join();
    // The login packet, then only the farewell.
    ASSERT_EQ(node.Packets().size(), 2u);
    EXPECT_EQ(node.Packets()[1].substr(4), "\x01");
}

// A node that leaves the cluster while the session is open refuses every
// statement with 1047: on a cluster node that is a lost link, so the
// component drops the connection and logs in again through the list.
TEST_F(ServerLoginTest, NodeLeavingTheClusterMidSessionIsALostLink) {
    auto node = std::make_unique<TFakeServer>();
    Script(*node, NodeScript{"node ready", "1", "ON", true, false});
    node->ReceivePacket();  // the statement
    node->Send(Packet(1, Error(1047, "08S01", "WSREP has not yet prepared node for application use")));
    node->Start();
    const int nodePort = node->Port();
    TMyConnection c;
    c.SetServer("127.0.0.1:" + std::to_string(nodePort) + "," + env.Host + ":" + std::to_string(env.Port));
    c.SetPort(env.Port);
    c.SetUsername(env.User);
    c.SetPassword(env.Password);
    c.Options.ClusterSyncWait = 1;
    c.Open();
    EXPECT_EQ(c.ServerInUse(), "127.0.0.1:" + std::to_string(nodePort));
    try {
        c.ExecSQL("UPDATE t SET a = 1");
        ADD_FAILURE() << "the statement went through a node out of its cluster";
    } catch (const EMyError& e) {
        EXPECT_TRUE(e.IsBrokenLink()) << e.ErrorCode();
        EXPECT_NE(std::string(e.what()).find("WSREP"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(c.Connected());
    node->Join();
    node.reset();  // the node stays out: its port refuses the next login
    // The next statement logs in again, on the next server of the list.
    c.ExecSQL("DO 1");
    EXPECT_TRUE(c.Connected());
    EXPECT_EQ(c.ServerInUse(), "127.0.0.1");
    c.Close();
}

}  // namespace
}  // namespace nota::test
