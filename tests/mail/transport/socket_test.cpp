/*
 * Drives TTcpSocket against a FakeServer peer on loopback: line reading across packet splits,
 * time-outs, connect failures, name resolution, chunked sending, the stop flag and the two kinds
 * of close. Each failure is thrown as ESocketError, and ErrorOf turns it into the message text, or
 * "(no error)" when nothing was thrown. Resolver and send calls are swapped per test by putting
 * plain functions into a TSocketLibrary copied from SocketLibrary() and installing it with
 * SetSocketLibrary before Connect or Bind. The last test pins the numbered error table the other
 * expectations use.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "support/error_of.h"
#include "support/fake_smtp_peer.h"
#include "mail/transport/socket_errors.h"
#include "mail/transport/tcp_socket.h"

namespace nota::test {
namespace {

using namespace std::chrono_literals;
using test::FakePeer;
using test::FakeServer;
using test::RefusingPort;

// Sends each packet as one write, pausing between them so they reach the
// client as separate reads, then waits for the client to hang up.
FakeServer::Handler SendPackets(std::vector<std::string> packets) {
    // The packets are captured by value, so the handler keeps its own copy after SendPackets
    // returns.
    return [packets](FakePeer& peer) {
        for (const std::string& packet : packets) {
            peer.Send(packet);
            std::this_thread::sleep_for(40ms);
        }
        // Holding the connection open means the client's extra read after the last line ends in a
        // time-out, not a reset.
        peer.WaitForClose();
    };
}

void ConnectTo(TTcpSocket& socket, const FakeServer& server) {
    // If the connect throws, the assertion shows the full socket error message instead of "(no
    // error)".
    ASSERT_EQ(ErrorOf<ESocketError>([&] { socket.Connect("127.0.0.1", server.Port()); }), "(no error)");
}

// The message a failed operation raises: the error number and its text.
std::string Raises(int code, const std::string& text) {
    // For example, Raises(10060, "Connection timed out") gives "TCP/IP Socket error 10060:
    // Connection timed out", the same form that e.Message() is checked against further down.
    return "TCP/IP Socket error " + std::to_string(code) + ": " + text;
}

TEST(SocketReceiveLine, LineEndsWithinAndAcrossPackets) {
    struct Case {
        const char* name;
        bool convertLineEnd;
        std::vector<std::string> packets;
        std::vector<std::string> lines;
    };
    // With ConvertLineEnd on, a CR, an LF or a CR LF each end one line, and a CR LF split across
    // packets still counts once. With it off, only CR LF ends a line.
    const Case cases[] = {
        {"CR ends one packet, LF starts the next", true, {"220 a\r", "\n250 b\r\n"}, {"220 a", "250 b"}},
        {"LF ends one packet, CR starts the next", true, {"a\n", "\rb\r\n"}, {"a", "b"}},
        {"two lines in one packet", true, {"a\r\nb\r\n"}, {"a", "b"}},
        {"lone CR and lone LF as line ends", true, {"a\rb\nc\r\n"}, {"a", "b", "c"}},
        {"a real empty line is kept", true, {"a\r\n\r\nb\r\n"}, {"a", "", "b"}},
        {"a line spread over packets", true, {"ab", "c", "d\r\n"}, {"abcd"}},
        {"strict CR LF: a lone LF is text", false, {"a\nb\r\n"}, {"a\nb"}},
        {"strict CR LF split over packets", false, {"a\r", "\nb\r\n"}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own server and socket, so no buffered bytes carry over from one case
        // to the next.
        FakeServer server(SendPackets(c.packets));
        TTcpSocket socket;
        socket.ConvertLineEnd = c.convertLineEnd;
        ConnectTo(socket, server);
        for (const std::string& expected : c.lines) {
            EXPECT_EQ(socket.ReceiveLine(3000), expected);
            EXPECT_EQ(socket.LastErrorCode(), 0);
        }
        // Nothing is left over: no stray empty line from a split line end.
        EXPECT_EQ(ErrorOf<ESocketError>([&] { socket.ReceiveLine(150); }), Raises(10060, "Connection timed out"));
    }
}

// The LF half is held back by the server until the client has read the
// first line, so the split is certain, not just likely.
TEST(SocketReceiveLine, HalfALineEndInTheNextPacketGivesNoEmptyLine) {
    FakeServer server([](FakePeer& peer) {
        std::string line;
        peer.Send("first\r");
        // The server blocks here until the client's "go" line arrives, so the LF cannot reach the
        // client before "first" has been returned. A failed read just ends the handler.
        if (!peer.ReadLine(line)) return;
        peer.Send("\nsecond\r\n");
        peer.WaitForClose();
    });
    TTcpSocket socket;
    socket.ConvertLineEnd = true;
    ConnectTo(socket, server);
    // A CR alone ends "first". The LF that comes later is taken as the rest of that line end, so
    // the next read gives "second" and not an empty line.
    EXPECT_EQ(socket.ReceiveLine(3000), "first");
    socket.SendText("go\r\n");
    EXPECT_EQ(socket.ReceiveLine(3000), "second");
    EXPECT_EQ(socket.LastErrorCode(), 0);
}

TEST(SocketReceiveLine, SecondLineOfAPacketIsServedFromTheBuffer) {
    FakeServer server([](FakePeer& peer) {
        peer.Send("250-one\r\n250 two\r\n");
        peer.WaitForClose();
    });
    TTcpSocket socket;
    socket.ConvertLineEnd = true;
    int reads = 0;
    // HR_ReadCount fires once for each read from the socket. Counting these events shows whether
    // the second line needed a read of its own.
    socket.OnStatus = [&](TBlockingSocket&, THookSocketReason reason, const std::string&) {
        if (reason == HR_ReadCount) ++reads;
    };
    ConnectTo(socket, server);
    EXPECT_EQ(socket.ReceiveLine(3000), "250-one");
    EXPECT_EQ(socket.ReceiveLine(3000), "250 two");
    EXPECT_EQ(reads, 1);
    // 18 is the two 9-byte lines, "250-one\r\n" and "250 two\r\n", line ends included, all taken
    // in by that one read.
    EXPECT_EQ(socket.RecvCounter(), 18u);
}

TEST(SocketReceiveLine, SilencePeerCloseAndOverlongLines) {
    struct Case {
        const char* name;
        FakeServer::Handler peer;
        int maxLineLength;
        int timeout;  // short only where the time-out is the point
        int error;
        const char* text;
    };
    // Only the silent peer gets the short 300 ms wait. In the other cases 5000 ms leaves the
    // peer's own action to end the read.
    const Case cases[] = {
        {"silent peer", [](FakePeer& p) { p.WaitForClose(); }, 0, 300, 10060, "Connection timed out"},
        {"peer closes", [](FakePeer& p) { p.Close(); }, 0, 5000, 10054, "Connection reset by peer"},
        {"peer closes mid-line",
         [](FakePeer& p) {
             p.Send("250 half");
             // Closing after a partial line still fails with 10054, and "250 half" is never handed
             // back as a complete line.
             p.Close();
         },
         0, 5000, 10054, "Connection reset by peer"},
        {"line longer than allowed",
         [](FakePeer& p) {
             p.Send(std::string(100, 'x'));
             // The peer stays open, so the 100-byte run fails on the 50-byte MaxLineLength with
             // 10055, not on a close or a time-out.
             p.WaitForClose();
         },
         50, 5000, 10055, "No Buffer space available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server(c.peer);
        TTcpSocket socket;
        socket.ConvertLineEnd = true;
        socket.MaxLineLength = c.maxLineLength;
        ConnectTo(socket, server);
        EXPECT_EQ(ErrorOf<ESocketError>([&] { socket.ReceiveLine(c.timeout); }), Raises(c.error, c.text));
        // The same error stays readable afterwards.
        EXPECT_EQ(socket.LastErrorCode(), c.error);
        EXPECT_EQ(socket.LastErrorText(), c.text);
    }
}

// A peer that trickles bytes without ever ending the line: with the default
// the time-out restarts at every packet, without it the line as a whole is
// bounded.
TEST(SocketReceiveLine, InterPacketTimeoutDecidesWhatTheTimeOutBounds) {
    auto trickle = [](FakePeer& peer) {
        for (int i = 0; i < 15; ++i) {
            // Send reports false once the client has gone, which ends the trickle early.
            if (!peer.Send("x")) return;
            std::this_thread::sleep_for(100ms);
        }
        // Fifteen bytes 100 ms apart take about 1.5 s, under the 3000 ms time-out. With the
        // time-out restarting at each byte, the read lasts until this close and fails as a reset.
        peer.Close();
    };
    {
        FakeServer server(trickle);
        TTcpSocket socket;
        ConnectTo(socket, server);
        // Waited until the peer gave up.
        EXPECT_EQ(ErrorOf<ESocketError>([&] { socket.ReceiveLine(3000); }), Raises(10054, "Connection reset by peer"));
    }
    {
        FakeServer server(trickle);
        TTcpSocket socket;
        socket.InterPacketTimeout = false;
        ConnectTo(socket, server);
        // With InterPacketTimeout off, the 400 ms covers the whole line. Only about four bytes
        // have come by then, so the read times out long before the peer closes.
        EXPECT_EQ(ErrorOf<ESocketError>([&] { socket.ReceiveLine(400); }), Raises(10060, "Connection timed out"));
    }
}

TEST(SocketConnect, FailuresReadAsTheClassicNumbersAndTexts) {
    RefusingPort refusing;
    struct Case {
        const char* name;
        std::string host;
        std::string port;
        int connectionTimeout;
        int error;
        const char* text;
    };
    // A connectionTimeout of 0 gives a blocking connect; 2000 gives a connect that waits with a
    // time-out. Both must report 10061.
    const Case cases[] = {
        {"refused, blocking connect", "127.0.0.1", refusing.Port(), 0, 10061, "Connection refused"},
        // A failed non-blocking connect also makes the handle writable; it
        // must still read as refused, not as connected.
        {"refused, connect with time-out", "127.0.0.1", refusing.Port(), 2000, 10061, "Connection refused"},
        {"unknown host", "no..such..host", "25", 0, 11001, "Host not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTcpSocket socket;
        socket.ConnectionTimeout = c.connectionTimeout;
        EXPECT_EQ(ErrorOf<ESocketError>([&] { socket.Connect(c.host, c.port); }), Raises(c.error, c.text));
        // After a failed connect, Close leaves no handle behind.
        socket.Close();
        EXPECT_EQ(socket.Socket(), -1);
    }
}

// A listener whose accept queue is full drops new connection requests, so
// a connect to it hangs like one to a silent host.
TEST(SocketConnect, ConnectionTimeoutBoundsTheConnect) {
    // The listener never accepts, and its backlog is 0, so further connects are left pending.
    FakeServer server(nullptr, false, /*accept=*/false, /*backlog=*/0);
    std::vector<std::unique_ptr<TTcpSocket>> fillers;
    for (int i = 0; i < 3; ++i) {
        auto filler = std::make_unique<TTcpSocket>();
        filler->ConnectionTimeout = 300;
        // Whether it gets into the queue or times out, it fills it.
        (void)ErrorOf<ESocketError>([&] { filler->Connect("127.0.0.1", server.Port()); });
        // The fillers are kept until the test ends, so they still hold the queue while the
        // measured connect runs.
        fillers.push_back(std::move(filler));
    }
    TTcpSocket socket;
    socket.ConnectionTimeout = 500;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf<ESocketError>([&] { socket.Connect("127.0.0.1", server.Port()); }),
              Raises(10060, "Connection timed out"));
    // Finishing well under 5 s shows that the 500 ms ConnectionTimeout, not the system's own
    // connect time-out, ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(socket.NonBlockMode());  // the previous mode is restored
}

TEST(SocketConnect, AFailureRaisesItsNumberAndTextAndStaysReadable) {
    RefusingPort refusing;
    TTcpSocket socket;
    std::vector<std::string> reported;
    // An HR_Error event carries its value as "code,text".
    socket.OnStatus = [&](TBlockingSocket&, THookSocketReason reason, const std::string& value) {
        if (reason == HR_Error) reported.push_back(value);
    };
    try {
        socket.Connect("127.0.0.1", refusing.Port());
        FAIL() << "no exception";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.Message(), "TCP/IP Socket error 10061: Connection refused");
        EXPECT_EQ(e.ErrorCode, 10061);
        EXPECT_EQ(e.ErrorMessage, "Connection refused");
    }
    // Exactly one error event is reported for the refused connect.
    EXPECT_EQ(reported, std::vector<std::string>{"10061,Connection refused"});
    EXPECT_EQ(socket.LastErrorCode(), 10061);
    EXPECT_EQ(socket.LastErrorText(), "Connection refused");
    // RaiseExcept is read through the class, so it is shared by all sockets. These tests depend on
    // it being true so that failures are thrown.
    EXPECT_TRUE(TBlockingSocket::RaiseExcept);
}

TEST(SocketConnect, AProxyThatIsNotSpokenIsRefusedNotBypassed) {
    FakeServer server([](FakePeer& p) { p.WaitForClose(); });
    TTcpSocket socket;
    // SocksIP is set, but the socket does not speak the proxy protocol. It raises 10045, and
    // Connections() == 0 shows it did not connect directly instead.
    socket.SocksIP = "127.0.0.1";
    EXPECT_EQ(ErrorOf<ESocketError>([&] { socket.Connect("127.0.0.1", server.Port()); }),
              Raises(10045, "Operation not supported on Socket"));
    EXPECT_EQ(server.Connections(), 0);
}

// --- resolving, through a socket library table of the test's own ---

struct Query {
    std::string node;
    int family;
    int flags;
};
// The replacement getaddrinfo is a plain function pointer and cannot capture, so its record lives
// in this global, cleared before each use.
std::vector<Query> g_queries;

int RecordingGetaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    g_queries.push_back({node ? node : "(wildcard/loopback)", hints->ai_family, hints->ai_flags});
    // Names are never looked up for IPv6 here: that would go to a DNS server.
    in6_addr ip6;
    // IPv6 lookups of names that are not IPv6 literals answer EAI_NONAME. So with IPv6 first,
    // "localhost" fails the IPv6 query and succeeds on the IPv4 one.
    if (hints->ai_family == AF_INET6 && node && inet_pton(AF_INET6, node, &ip6) != 1) return EAI_NONAME;
    return ::getaddrinfo(node, service, hints, res);
}

TEST(SocketResolve, Ip4FirstUnderAnyAndTheSpecialHosts) {
    FakeServer server([](FakePeer& p) { p.WaitForClose(); });
    TSocketLibrary library = SocketLibrary();
    library.getaddrinfo = &RecordingGetaddrinfo;
    struct Case {
        const char* host;
        bool preferIp4;
        std::vector<Query> queries;
        int error;
    };
    const std::string loop = "(wildcard/loopback)";
    const Case cases[] = {
        {"localhost", true, {{"localhost", AF_INET, 0}}, 0},
        {"localhost", false, {{"localhost", AF_INET6, 0}, {"localhost", AF_INET, 0}}, 0},
        {"127.0.0.1", true, {{loop, AF_INET, 0}}, 0},
        {"no..such..host", true, {{"no..such..host", AF_INET, 0}, {"no..such..host", AF_INET6, 0}}, 11001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + (c.preferIp4 ? " IPv4 first" : " IPv6 first"));
        g_queries.clear();
        TTcpSocket socket;
        socket.SetSocketLibrary(library);
        socket.PreferIP4 = c.preferIp4;
        (void)ErrorOf<ESocketError>([&] { socket.Connect(c.host, server.Port()); });
        EXPECT_EQ(socket.LastErrorCode(), c.error);
        ASSERT_EQ(g_queries.size(), c.queries.size());
        for (size_t i = 0; i < c.queries.size(); ++i) {
            EXPECT_EQ(g_queries[i].node, c.queries[i].node);
            EXPECT_EQ(g_queries[i].family, c.queries[i].family);
            EXPECT_EQ(g_queries[i].flags, c.queries[i].flags);
        }
    }
    // IPv6 literals select IPv6; the wildcard binds passively.
    g_queries.clear();
    TTcpSocket v6;
    v6.SetSocketLibrary(library);
    // Only the query matters: the server listens on IPv4 alone.
    (void)ErrorOf<ESocketError>([&] { v6.Connect("::1", server.Port()); });
    ASSERT_FALSE(g_queries.empty());
    EXPECT_EQ(g_queries[0].node, loop);
    EXPECT_EQ(g_queries[0].family, AF_INET6);
    g_queries.clear();
    TTcpSocket wildcard;
    wildcard.SetSocketLibrary(library);
    wildcard.Family = SF_IP4;
    wildcard.Bind("0.0.0.0", "0");
    ASSERT_EQ(g_queries.size(), 1u);
    EXPECT_EQ(g_queries[0].node, loop);
    EXPECT_EQ(g_queries[0].flags, AI_PASSIVE);
    EXPECT_EQ(wildcard.GetLocalSinIP(), "0.0.0.0");
}

hostent* UnknownHost(const char*) {
    // Every name lookup fails through this function. So any success in the next test cannot have
    // come from a name lookup.
    h_errno = HOST_NOT_FOUND;
    return nullptr;
}

servent* SmtpService(const char* name, const char*) {
    // The entry is static because the returned pointer is used after the call. s_port is stored in
    // network byte order.
    static servent entry{};
    entry.s_port = htons(2525);
    return std::string(name) == "fake-smtp" ? &entry : nullptr;
}

TEST(SocketResolve, Ip4OnlyResolverWhenTheOtherIsMissing) {
    FakeServer server([](FakePeer& p) { p.WaitForClose(); });
    TSocketLibrary library = SocketLibrary();
    // With no getaddrinfo, resolution falls back to gethostbyname and getservbyname, which handle
    // IPv4 only.
    library.getaddrinfo = nullptr;
    library.gethostbyname = &UnknownHost;
    library.getservbyname = &SmtpService;

    TTcpSocket socket;
    socket.SetSocketLibrary(library);
    // The connect succeeds even though UnknownHost rejects every name and SmtpService knows only
    // "fake-smtp". So the numeric address and port were parsed without either lookup.
    ConnectTo(socket, server);
    EXPECT_EQ(socket.GetRemoteSinPort(), std::stoi(server.Port()));

    struct Case {
        const char* host;
        const char* port;
        TSocketFamily family;
        int error;
    };
    RefusingPort refusing;
    // Each case trips a different part of the IPv4-only path: an unknown host (11001), an IPv6
    // family with no getaddrinfo (10047), and a service SmtpService does not know (10109).
    const Case cases[] = {
        {"no..such..host", "25", SF_Any, 11001},
        {"::1", "25", SF_IP6, 10047},  // IPv6 needs the other resolver
        {"127.0.0.1", "no-such-service", SF_Any, 10109},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        TTcpSocket s;
        s.SetSocketLibrary(library);
        s.Family = c.family;
        (void)ErrorOf<ESocketError>([&] { s.Connect(c.host, c.port); });
        EXPECT_EQ(s.LastErrorCode(), c.error);
    }
    // A service name is looked up: "fake-smtp" is port 2525 here.
    TTcpSocket named;
    named.SetSocketLibrary(library);
    // The non-numeric port goes through getservbyname, and SmtpService answers 2525.
    named.Bind("127.0.0.1", "fake-smtp");
    EXPECT_EQ(named.GetLocalSinPort(), 2525);
}

TEST(SocketBind, DefaultPairWithoutHandleIsANoOp) {
    TTcpSocket socket;
    socket.Bind("0.0.0.0", "0");
    EXPECT_EQ(socket.Socket(), -1);
    EXPECT_EQ(socket.LastErrorCode(), 0);
    socket.Bind("127.0.0.1", "0");
    // A concrete address makes Bind create the handle and sets Family to IPv4 to match it.
    EXPECT_NE(socket.Socket(), -1);
    EXPECT_EQ(socket.GetLocalSinIP(), "127.0.0.1");
    EXPECT_EQ(socket.Family, SF_IP4);
    socket.Close();
    EXPECT_EQ(socket.Family, SF_Any);  // restored with the handle gone
}

// --- sending ---

int g_sendCalls = 0;
ssize_t BlockOnce(int fd, const void* data, size_t length, int flags) {
    // Only the first call fails with EAGAIN; every later call goes on to the real send. The test
    // resets g_sendCalls before it installs this function.
    if (++g_sendCalls == 1) {
        errno = EAGAIN;
        return -1;
    }
    return ::send(fd, data, length, flags);
}

TEST(SocketSend, PiecesOfSendMaxChunkAndOneRetryWhenItWouldBlock) {
    FakeServer server([](FakePeer& peer) {
        std::string data;
        // The server replies only after reading through "END", so reading "got it" back shows that
        // all the pieces arrived.
        if (peer.ReadUntil("END", data)) peer.Send("got it\r\n");
        peer.WaitForClose();
    });
    TSocketLibrary library = SocketLibrary();
    library.send = &BlockOnce;
    g_sendCalls = 0;
    TTcpSocket socket;
    socket.SetSocketLibrary(library);
    // With pieces of at most 10 bytes, the 28-byte text goes out as 10, 10 and 8. The
    // HR_WriteCount values record one event per piece.
    socket.SendMaxChunk = 10;
    std::vector<std::string> writes;
    socket.OnStatus = [&](TBlockingSocket&, THookSocketReason reason, const std::string& value) {
        if (reason == HR_WriteCount) writes.push_back(value);
    };
    ConnectTo(socket, server);
    EXPECT_EQ(ErrorOf<ESocketError>([&] { socket.SendText("0123456789abcdefghij-----END"); }), "(no error)");
    EXPECT_EQ(writes, (std::vector<std::string>{"10", "10", "8"}));
    // Four calls: the first piece hit EAGAIN once and was retried, then the other two pieces each
    // went out in one call.
    EXPECT_EQ(g_sendCalls, 4);  // the first piece was tried twice
    EXPECT_EQ(socket.ReceiveLine(5000), "got it");
    EXPECT_EQ(server.Received(), "0123456789abcdefghij-----END");
}

ssize_t AlwaysWouldBlock(int, const void*, size_t, int) {
    // Every call would block, so no byte is ever written.
    errno = EAGAIN;
    return -1;
}

// A send that still would block after its wait has left bytes behind: it
// fails, never passes for sent. ("Would block" is not reported as an error
// event, as the hook's readers expect.)
TEST(SocketSend, ASendThatStillWouldBlockFailsInsteadOfPassingForSent) {
    FakeServer server([](FakePeer& peer) { peer.WaitForClose(); });
    TSocketLibrary library = SocketLibrary();
    library.send = &AlwaysWouldBlock;
    TTcpSocket socket;
    socket.SetSocketLibrary(library);
    std::vector<std::string> reported;
    socket.OnStatus = [&](TBlockingSocket&, THookSocketReason reason, const std::string& value) {
        if (reason == HR_Error) reported.push_back(value);
    };
    ConnectTo(socket, server);
    EXPECT_EQ(ErrorOf<ESocketError>([&] { socket.SendText("MAIL FROM:<a@x.com>\r\n"); }),
              Raises(10035, "Operation would block"));
    EXPECT_TRUE(reported.empty());
    // SendCounter stays at 0, so the failed send counted no bytes as sent.
    EXPECT_EQ(socket.SendCounter(), 0u);
}

TEST(SocketSend, APeerThatHasGoneGivesAnErrorNotASignal) {
    // The peer closes at once. The first sends may still be accepted locally, so the loop keeps
    // sending until one fails, up to 1000 tries with 5 ms pauses.
    FakeServer server([](FakePeer& peer) { peer.Close(); });
    TTcpSocket socket;
    ConnectTo(socket, server);
    const std::string block(4096, 'x');
    std::string error = "(no error)";
    for (int i = 0; i < 1000 && error == "(no error)"; ++i) {
        error = ErrorOf<ESocketError>([&] { socket.SendText(block); });
        if (error == "(no error)") std::this_thread::sleep_for(5ms);
    }
    // Writing to the closed connection comes back as a thrown 10054 and does not end the process.
    EXPECT_EQ(error, Raises(10054, "Connection reset by peer"));
}

TEST(SocketStop, StopFlagAbortsTheNextOperationOnce) {
    FakeServer server([](FakePeer& peer) {
        peer.Send("hello\r\n");
        peer.WaitForClose();
    });
    TTcpSocket socket;
    ConnectTo(socket, server);
    // The stop flag fails the next operation with 10053 and is then cleared. The following
    // ReceiveLine still returns "hello", so the aborted read consumed nothing.
    socket.StopFlag = true;
    const std::string aborted = Raises(10053, "Software caused connection abort");
    EXPECT_EQ(ErrorOf<ESocketError>([&] { socket.ReceiveLine(1000); }), aborted);
    EXPECT_FALSE(socket.StopFlag);
    EXPECT_EQ(socket.ReceiveLine(1000), "hello");
    socket.StopFlag = true;
    EXPECT_EQ(ErrorOf<ESocketError>([&] { socket.SendText("x"); }), aborted);
}

// The peer can tell the two closes apart: after the polite one it reads an
// orderly end of stream; a close with unread data (after an error, when
// nothing is drained) reaches it as a reset.
TEST(SocketClose, PoliteCloseDrainsButNotAfterAnError) {
    for (bool afterError : {false, true}) {
        SCOPED_TRACE(afterError ? "after an error" : "no error");
        // The value -2 means the server has not reported yet. The outcome is atomic because the
        // server thread writes it while this thread polls.
        std::atomic<int> outcome{-2};
        FakeServer server([&](FakePeer& peer) {
            peer.Send("unread data\r\n");
            outcome = peer.ReadOutcome();
        });
        TTcpSocket socket;
        ConnectTo(socket, server);
        ASSERT_TRUE(socket.WaitReadable(3000));
        // The short pause after readability lets the server's line sit unread in the client's
        // buffer before Close.
        std::this_thread::sleep_for(20ms);
        if (afterError) {
            socket.StopFlag = true;
            ASSERT_EQ(ErrorOf<ESocketError>([&] { socket.SendText("x"); }),
                      Raises(10053, "Software caused connection abort"));
        }
        socket.Close();
        EXPECT_EQ(socket.Socket(), -1);
        for (int i = 0; i < 300 && outcome == -2; ++i) std::this_thread::sleep_for(10ms);
        // The peer's read gives 0 for an orderly end, and ECONNRESET when the close came after an
        // error.
        EXPECT_EQ(outcome.load(), afterError ? ECONNRESET : 0);
        // Close keeps the earlier error code: it is still WSAECONNABORTED after the stop-flag
        // failure, and 0 otherwise.
        EXPECT_EQ(socket.LastErrorCode(), afterError ? WSAECONNABORTED : 0);
    }
}

TEST(SocketErrors, PlatformErrorsMapOntoTheClassicTable) {
    struct Case {
        int code;
        const char* text;
    };
    // Code 0 gives an empty text, and an unknown code gives a generic text that carries the
    // number.
    const Case texts[] = {
        {0, ""},
        {10053, "Software caused connection abort"},
        {10054, "Connection reset by peer"},
        {10060, "Connection timed out"},
        {10061, "Connection refused"},
        {10091, "Network subsystem is unusable"},
        {11001, "Host not found"},
        {11004, "Valid name, no data record of requested type"},
        {12345, "Other Winsock error (12345)"},
    };
    for (const Case& c : texts) EXPECT_EQ(TBlockingSocket::ErrorText(c.code), c.text) << c.code;

    // Both ECONNRESET and EPIPE map to 10054.
    const std::pair<int, int> errnos[] = {{ECONNREFUSED, 10061}, {ETIMEDOUT, 10060},   {ECONNRESET, 10054},
                                          {EPIPE, 10054},        {EAGAIN, 10035},      {EINPROGRESS, 10036},
                                          {EHOSTUNREACH, 10065}, {ENETUNREACH, 10051}, {EADDRINUSE, 10048}};
    for (const auto& [err, code] : errnos) EXPECT_EQ(SocketErrorFromErrno(err), code) << err;

    const std::pair<int, int> resolver[] = {
        {EAI_NONAME, 11001}, {EAI_AGAIN, 11002}, {EAI_FAIL, 11003}, {EAI_SERVICE, 10109}};
    for (const auto& [eai, code] : resolver) EXPECT_EQ(SocketErrorFromResolver(eai, 0), code) << eai;
    // For EAI_SYSTEM, the second argument is the errno, and it is mapped like the errno table
    // above, so ECONNREFUSED gives 10061.
    EXPECT_EQ(SocketErrorFromResolver(EAI_SYSTEM, ECONNREFUSED), 10061);
}

}  // namespace
}  // namespace nota::test
