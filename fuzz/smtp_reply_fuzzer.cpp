// Feeds arbitrary bytes to the SMTP client as if a server had sent them, in
// packets of varying sizes, through a socket library of our own that serves
// them from memory. Whatever arrives, every step must end with success or a
// failure of its own: no crash, no read past a buffer, no wait without end,
// no reply held beyond its bounds.
//
// The first byte picks the packet sizes the rest is cut into (so line ends
// fall across packets in every way); the second picks which settings the
// client signs on with. The rest is the server's side of one session.
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mail/transport/smtp_client.h"
#include "mail/transport/tls.h"
#include "mail/transport/socket_library.h"

namespace {

constexpr int kFakeFd = 1000;

struct Stream {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    uint8_t pattern = 0;
    size_t packets = 0;

    size_t Left() const { return size - at; }
    // The size of the next packet: 1 to 64 bytes, or everything, by pattern.
    size_t NextPacket() const {
        const size_t sizes[] = {1, 2, 3, 7, 64, 512, 65536, size};
        const size_t n = sizes[(pattern >> ((packets % 3) * 3)) & 7];
        return std::min(std::max<size_t>(n, 1), Left());
    }
};

Stream g_stream;

// The C library declares some of these noexcept and some not; the table's
// types follow it exactly.
int FakeSocket(int, int, int) noexcept { return kFakeFd; }
int FakeBind(int, const sockaddr*, socklen_t) noexcept { return 0; }
int FakeConnect(int, const sockaddr*, socklen_t) { return 0; }
int FakeClose(int) { return 0; }
int FakeShutdown(int, int) noexcept { return 0; }

ssize_t FakeRecv(int, void* buf, size_t length, int) {
    if (g_stream.Left() == 0) return 0;
    const size_t n = std::min(length, g_stream.NextPacket());
    std::memcpy(buf, g_stream.data + g_stream.at, n);
    g_stream.at += n;
    ++g_stream.packets;
    return static_cast<ssize_t>(n);
}

ssize_t FakeSend(int, const void*, size_t length, int) { return static_cast<ssize_t>(length); }

// Always ready: with bytes left they are readable; without, the peer has
// closed (readable with nothing pending).
int FakePoll(pollfd* fds, nfds_t n, int) {
    for (nfds_t i = 0; i < n; ++i) fds[i].revents = fds[i].events;
    return static_cast<int>(n);
}

int FakeIoctl(int, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    int* out = va_arg(args, int*);
    va_end(args);
    if (request != FIONREAD) return -1;
    *out = static_cast<int>(g_stream.NextPacket());
    return 0;
}

int FakeFcntl(int, int command, ...) { return command == F_GETFL ? 0 : 0; }
int FakeSetsockopt(int, int, int, const void*, socklen_t) noexcept { return 0; }

int FakeGetsockopt(int, int, int, void* value, socklen_t* length) noexcept {
    std::memset(value, 0, *length);  // SO_ERROR: none
    return 0;
}

int FakeName(int, sockaddr* addr, socklen_t* length) noexcept {
    std::memset(addr, 0, *length);
    return 0;
}

nota::TSocketLibrary MakeLibrary() {
    nota::TSocketLibrary lib = nota::SocketLibrary();  // the resolver and name helpers stay real
    lib.socket = &FakeSocket;
    lib.bind = &FakeBind;
    lib.connect = &FakeConnect;
    lib.close = &FakeClose;
    lib.shutdown = &FakeShutdown;
    lib.recv = &FakeRecv;
    lib.send = &FakeSend;
    lib.poll = &FakePoll;
    lib.ioctl = &FakeIoctl;
    lib.fcntl = &FakeFcntl;
    lib.setsockopt = &FakeSetsockopt;
    lib.getsockopt = &FakeGetsockopt;
    lib.getsockname = &FakeName;
    lib.getpeername = &FakeName;
    return lib;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const nota::TSocketLibrary library = MakeLibrary();
    // A handshake would hand the fake handle to OpenSSL: use the TLS object
    // that refuses every request instead.
    static const bool noTls = (nota::SetTlsClass(&nota::MakeCustomTls), true);
    (void)noTls;
    g_stream = Stream{data + 2, size - 2, 0, data[0], 0};
    const uint8_t settings = data[1];

    nota::TSmtpClient client;
    client.Sock().SetSocketLibrary(library);
    client.TargetHost = "127.0.0.1";
    client.TargetPort = "25";
    client.Timeout = 50;
    if (settings & 1) {
        client.UserName = "ana";
        client.Password = "s3nha";
    }
    if (settings & 2) client.DeliveryStatusNotification = {nota::dsnSucecess, nota::dsnFailure};
    client.AutoTLS = (settings & 4) != 0;

    // Each step's result is what the fuzzer checks: that one comes back.
    if (client.SignOn()) {
        (void)client.SendMailFrom("loja@example.com", 1234);
        (void)client.SendRcptTo("gerente@example.com");
        (void)client.SendData({"Subject: x", "", ".", "body"});
    }
    (void)client.ReadReply();
    (void)client.SignOff();
    return 0;
}
