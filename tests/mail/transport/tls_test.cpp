#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "support/fake_smtp_peer.h"
#include "support/fake_smtp_tls.h"
#include "support/openssl_s_server.h"
#include "tls/openssl_loader.h"
#include "mail/transport/openssl_tls.h"
#include "mail/transport/socket_errors.h"
#include "mail/transport/tcp_socket.h"

namespace nota::test {
namespace {

using namespace std::chrono_literals;
using test::FakePeer;
using test::FakeServer;

// What an operation raised: the error number (0 when it raised nothing) and
// its text.
struct Raised {
    int code = 0;
    std::string text;
};
Raised RaisedBy(const std::function<void()>& op) {
    try {
        op();
    } catch (const ESocketError& e) {
        return {e.ErrorCode, e.ErrorMessage};
    }
    return {};
}

void ConnectAndHandshake(TTcpSocket& socket, const std::string& host, const std::string& port) {
    ASSERT_EQ(RaisedBy([&] { socket.Connect(host, port); }).code, 0);
    const Raised handshake = RaisedBy([&] { socket.StartClientTls(); });
    ASSERT_EQ(handshake.code, 0) << handshake.text;
}

// A TLS server that tells the client which server name it received and then
// echoes lines until the client leaves.
FakeServer::Handler EchoWithServerName() {
    return [](FakePeer& peer) {
        peer.Send("sni=" + peer.ServerName() + "\r\n");
        std::string line;
        while (peer.ReadLine(line)) peer.Send("echo: " + line + "\r\n");
    };
}

TEST(Tls, HandshakeBlockingAndUnderAConnectionTimeout) {
    for (int connectionTimeout : {0, 3000}) {
        SCOPED_TRACE(connectionTimeout);
        FakeServer server(EchoWithServerName(), /*implicitTls=*/true);
        TTcpSocket socket;
        socket.ConvertLineEnd = true;
        socket.ConnectionTimeout = connectionTimeout;
        ConnectAndHandshake(socket, "127.0.0.1", server.Port());
        EXPECT_TRUE(socket.SSL().SSLEnabled());
        // Under TLS the handle stays non-blocking, so that the library can
        // never hold a read or write beyond our own time-outs.
        EXPECT_TRUE(socket.NonBlockMode());
        EXPECT_EQ(socket.ReceiveLine(3000), "sni=");  // no server name unless one is set
        const std::string big(100000, 'b');           // more than one record and one send piece
        socket.SendText(big + "\r\n");
        EXPECT_EQ(socket.ReceiveLine(3000), "echo: " + big);
        EXPECT_EQ(socket.LastErrorCode(), 0);
        socket.Close();
        EXPECT_FALSE(socket.SSL().SSLEnabled());
        EXPECT_EQ(socket.Socket(), -1);
    }
}

TEST(Tls, SniHostIsSentWhenSet) {
    FakeServer server(EchoWithServerName(), true);
    TTcpSocket socket;
    socket.SSL().SNIHost = "mail.example.com";
    ConnectAndHandshake(socket, "127.0.0.1", server.Port());
    EXPECT_EQ(socket.ReceiveLine(3000), "sni=mail.example.com");
}

TEST(Tls, FailedHandshakeRaises10091WithTheLibraryText) {
    FakeServer server([](FakePeer& peer) {
        peer.Send("220 plain text here, no TLS\r\n");
        peer.WaitForClose();
    });
    TTcpSocket socket;
    socket.Connect("127.0.0.1", server.Port());
    const Raised handshake = RaisedBy([&] { socket.StartClientTls(); });
    EXPECT_EQ(handshake.code, WSASYSNOTREADY);
    EXPECT_FALSE(handshake.text.empty());
    EXPECT_NE(handshake.text, "Network subsystem is unusable");
    EXPECT_EQ(socket.LastErrorText(), handshake.text);
    EXPECT_FALSE(socket.SSL().SSLEnabled());
    socket.Close();
    EXPECT_EQ(socket.Socket(), -1);
}

TEST(Tls, SilentServerDuringTheHandshakeIsBoundedByConnectionTimeout) {
    FakeServer server([](FakePeer& peer) { peer.WaitForClose(); });
    TTcpSocket socket;
    socket.ConnectionTimeout = 300;
    socket.Connect("127.0.0.1", server.Port());
    const auto start = std::chrono::steady_clock::now();
    const Raised handshake = RaisedBy([&] { socket.StartClientTls(); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(handshake.code, WSASYSNOTREADY);
    EXPECT_EQ(handshake.text, "Connection timed out");
    EXPECT_TRUE(socket.SSL().TimedOut());
    EXPECT_FALSE(socket.NonBlockMode());
}

// After a TLS 1.3 handshake the server sends session tickets: records with
// no data. They wake the reader; it must then go back to waiting with its
// own time-out instead of blocking inside the TLS library.
TEST(Tls, SilentServerAfterTheHandshakeTimesOutLikeAPlainOne) {
    FakeServer server([](FakePeer& peer) { peer.WaitForClose(8000); }, true);
    TTcpSocket socket;
    socket.ConvertLineEnd = true;
    ConnectAndHandshake(socket, "127.0.0.1", server.Port());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RaisedBy([&] { socket.ReceiveLine(400); }).code, WSAETIMEDOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

TEST(Tls, APeerThatHasGoneGivesAnErrorNotASignal) {
    FakeServer server(
        [](FakePeer& peer) {
            ::shutdown(peer.Fd(), SHUT_RDWR);
            peer.Close();
        },
        true);
    TTcpSocket socket;
    ConnectAndHandshake(socket, "127.0.0.1", server.Port());
    int error = 0;
    for (int i = 0; i < 1000 && error == 0; ++i) {
        error = RaisedBy([&] { socket.SendText(std::string(4096, 'x')); }).code;
        if (error == 0) std::this_thread::sleep_for(5ms);
    }
    EXPECT_NE(error, 0);
    socket.Close();
    EXPECT_EQ(socket.Socket(), -1);
}

TEST(Tls, VerifyCertChecksTrustAndHostName) {
    const std::string ca = test::TestTlsSetup().certificateFile;
    struct Case {
        const char* name;
        const char* host;
        std::string caFile;
        const char* sniHost;
        bool ok;
    };
    const Case cases[] = {
        {"not in the system's trust store", "localhost", "", "", false},
        {"trusted, name matches", "localhost", ca, "", true},
        {"trusted, address matches", "127.0.0.1", ca, "", true},
        {"trusted, server name does not match", "localhost", ca, "other.example.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server(EchoWithServerName(), true);
        TTcpSocket socket;
        socket.SSL().VerifyCert = true;
        socket.SSL().CertCAFile = c.caFile;
        socket.SSL().SNIHost = c.sniHost;
        ASSERT_EQ(RaisedBy([&] { socket.Connect(c.host, server.Port()); }).code, 0);
        const Raised handshake = RaisedBy([&] { socket.StartClientTls(); });
        if (c.ok) {
            EXPECT_EQ(handshake.code, 0) << handshake.text;
        } else {
            EXPECT_EQ(handshake.code, WSASYSNOTREADY);
            EXPECT_NE(handshake.text.find("certificate verify failed"), std::string::npos) << handshake.text;
        }
    }
    // The application may still refuse a certificate the library accepted.
    FakeServer server(EchoWithServerName(), true);
    TTcpSocket socket;
    socket.SSL().VerifyCert = true;
    socket.SSL().CertCAFile = ca;
    socket.SSL().OnVerifyCert = [](TCustomTls&) { return false; };
    socket.Connect("localhost", server.Port());
    EXPECT_EQ(RaisedBy([&] { socket.StartClientTls(); }).code, WSASYSNOTREADY);
}

TEST(Tls, WithoutATlsImplementationEveryRequestFails) {
    struct RestoreTlsClass {
        ~RestoreTlsClass() { SetTlsClass(&MakeOpenSslTls); }
    } restore;
    SetTlsClass(&MakeCustomTls);
    FakeServer server([](FakePeer& peer) { peer.WaitForClose(); });
    TTcpSocket socket;
    ASSERT_EQ(RaisedBy([&] { socket.Connect("127.0.0.1", server.Port()); }).code, 0);
    const Raised handshake = RaisedBy([&] { socket.StartClientTls(); });
    EXPECT_EQ(handshake.code, WSASYSNOTREADY);
    EXPECT_EQ(handshake.text, "SSL/TLS support is not compiled!");
}

// The protocol floor is ours, not the system's: a configuration that allows
// TLS 1.0 for everyone must not take the relay link below TLS 1.2. Each case
// runs in a fresh process, since the configuration is read when OpenSSL loads.
TEST(TlsFloorDeathTest, ServerOfferingOnlyOldProtocolsIsRefusedWhateverTheSystemAllows) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* option;
        bool accepted;
    };
    for (const Case& c : {Case{"-tls1_1", false}, Case{"-tls1", false}, Case{"-tls1_2", true}}) {
        SCOPED_TRACE(c.option);
        auto scenario = [&] {
            setenv("OPENSSL_CONF", PermissiveOpenSslConfig().c_str(), 1);
            TOpenSslSServer server({c.option, "-cipher", "DEFAULT@SECLEVEL=0"}, PermissiveOpenSslConfig());
            TTcpSocket socket;
            socket.ConnectionTimeout = 5000;
            if (RaisedBy([&] { socket.Connect("127.0.0.1", std::to_string(server.Port())); }).code != 0) return 2;
            const bool up = RaisedBy([&] { socket.StartClientTls(); }).code == 0 && socket.SSL().SSLEnabled();
            socket.Close();
            return up == c.accepted ? 0 : 3;
        };
        EXPECT_EXIT(std::exit(scenario()), ::testing::ExitedWithCode(0), "");
    }
}

// The loader's state is process-wide, so this runs in a fresh process of its
// own where OpenSSL has not been loaded yet and is looked for where it is not.
TEST(TlsLoaderDeathTest, MissingOpenSslFailsTheHandshakeWithoutACrash) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto scenario = [] {
        SetTlsLibraryDirectory("/nonexistent/nota-without-openssl");
        FakeServer server([](FakePeer& peer) { peer.WaitForClose(); });
        TTcpSocket socket;
        // The TCP connection is made.
        if (RaisedBy([&] { socket.Connect("127.0.0.1", server.Port()); }).code != 0) return 2;
        const Raised handshake = RaisedBy([&] { socket.StartClientTls(); });
        if (handshake.code != 10091) return 3;
        if (handshake.text != "Error loading OpenSSL lib") return 4;
        if (TlsLibraryLoaded() || LoadTlsLibrary() != nullptr) return 5;
        socket.Close();  // the plain socket still closes normally
        if (socket.Socket() != -1) return 6;
        return 0;
    };
    EXPECT_EXIT(std::exit(scenario()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace nota::test
