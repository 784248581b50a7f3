/*
 * A blocking TCP socket over the calls of a TSocketLibrary table, reporting each stage to
 * OnStatus. Every public operation clears the last error, lets its steps record failure in
 * lastError_ rather than throw, and ends with ErrorBookkeeping, which throws ESocketError for any
 * recorded error. Connect and Bind resolve the text address, create the handle on first use with
 * the options queued before it, then connect or bind; Close shuts down, drains and closes.
 * ReceiveLine leaves the bytes after a line in buffer_, which ReadPacket hands out before reading
 * the socket again.
 */
#include "mail/transport/blocking_socket.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/clock.h"

namespace nota {
namespace {

// inet_pton returns 1 only for a literal of that family; the parsed address is discarded.
bool IsIp4Text(const TSocketLibrary& lib, const std::string& host) {
    in_addr a;
    return lib.inet_pton(AF_INET, host.c_str(), &a) == 1;
}

bool IsIp6Text(const TSocketLibrary& lib, const std::string& host) {
    in6_addr a;
    return lib.inet_pton(AF_INET6, host.c_str(), &a) == 1;
}

// False for an empty text, so an empty port is not read as a number.
bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Any other value, HOST_NOT_FOUND included, becomes WSAHOST_NOT_FOUND.
int ResolverErrorFromHErrno(int herr) {
    switch (herr) {
        case TRY_AGAIN: return WSATRY_AGAIN;
        case NO_RECOVERY: return WSANO_RECOVERY;
        case NO_DATA: return WSANO_DATA;
        default: return WSAHOST_NOT_FOUND;
    }
}

// The most a close reads and discards of what the peer still had in flight.
constexpr size_t kMaxPurge = 1 << 20;

}  // namespace

TBlockingSocket::TBlockingSocket() : lib_(&SocketLibrary()) {}

TBlockingSocket::~TBlockingSocket() { Close(); }  // Close never raises

void TBlockingSocket::ResetLastError() {
    lastError_ = 0;
    lastErrorText_.clear();
}

void TBlockingSocket::Report(THookSocketReason reason, const std::string& value) {
    if (OnStatus) OnStatus(*this, reason, value);
}

// lastErrorText_ is refreshed even when there is no error; would-block and in-progress skip the
// HR_Error report but still throw.
void TBlockingSocket::ErrorBookkeeping() {
    lastErrorText_ = ErrorDescription(lastError_);
    if (lastError_ == 0) return;
    if (lastError_ != WSAEWOULDBLOCK && lastError_ != WSAEINPROGRESS)
        Report(HR_Error, std::to_string(lastError_) + "," + lastErrorText_);
    // Even "would block" at the end of an operation means it did not
    // finish (a send that left bytes behind): never a silent success.
    throw ESocketError(lastError_, lastErrorText_);
}

// exchange clears the flag as it reads it, so one stop request aborts one check and the next
// operation starts clean.
bool TBlockingSocket::CheckStop() {
    if (!StopFlag.exchange(false)) return false;
    SetError(WSAECONNABORTED);
    return true;
}

// Without a handle only nonBlock_ changes, and CreateSocket sets it back to false; a failed
// F_GETFL leaves the mode as it was.
void TBlockingSocket::SetNonBlockMode(bool value) {
    nonBlock_ = value;
    if (handle_ < 0) return;
    int flags = lib_->fcntl(handle_, F_GETFL);
    if (flags < 0) return;
    flags = value ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    lib_->fcntl(handle_, F_SETFL, flags);
}

// Before the socket exists the option is queued for CreateSocket, and nothing is checked or thrown
// here.
void TBlockingSocket::SetSocketOption(int level, int name, int value) {
    if (handle_ < 0) {
        pendingOptions_.push_back({level, name, value});
        return;
    }
    ResetLastError();
    if (lib_->setsockopt(handle_, level, name, &value, sizeof value) != 0) SetErrorFromErrno(errno);
    ErrorBookkeeping();
}

// --- resolving ---

bool TBlockingSocket::ResolveWithAddrInfo(const std::string& host, const std::string& port, int family,
                                          sockaddr_storage& addr, socklen_t& len) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    const char* node = host.c_str();
    // With a null node the address comes from hints.ai_family, not the text: "::1" asked for as
    // AF_INET gives 127.0.0.1.
    if (host == "0.0.0.0" || host == "::0") {
        node = nullptr;  // the passive wildcard of the family
        hints.ai_flags = AI_PASSIVE;
    } else if (host == "127.0.0.1" || host == "::1") {
        node = nullptr;  // the loopback address of the family
    }
    const char* service = port.c_str();
    if (port.empty()) service = "0";
    addrinfo* res = nullptr;
    int rc = lib_->getaddrinfo(node, service, &hints, &res);
    if (rc != 0 || res == nullptr) {
        // A zero return with no result list counts as host not found.
        SetError(rc != 0 ? SocketErrorFromResolver(rc, errno) : WSAHOST_NOT_FOUND);
        return false;
    }
    // Only the first result is used, copied out before the list is freed.
    std::memcpy(&addr, res->ai_addr, res->ai_addrlen);
    len = res->ai_addrlen;
    lib_->freeaddrinfo(res);
    return true;
}

bool TBlockingSocket::ResolveIp4(const std::string& host, const std::string& port, sockaddr_storage& addr,
                                 socklen_t& len) {
    // getservbyname and gethostbyname return shared static storage, so the lookup runs under this
    // lock until its results are copied.
    std::lock_guard<std::mutex> guard(Ip4ResolverLock());
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    if (AllDigits(port)) {
        // More than five digits is taken as 65536 without calling stol: "0080" gives 80, "70000"
        // and "123456" fail with WSAEINVAL.
        long value = port.size() > 5 ? 65536 : std::stol(port);
        if (value > 65535) {
            SetError(WSAEINVAL);
            return false;
        }
        sin.sin_port = htons(static_cast<uint16_t>(value));
    } else if (!port.empty()) {
        servent* se = lib_->getservbyname(port.c_str(), "tcp");
        if (se == nullptr) {
            SetError(WSATYPE_NOT_FOUND);
            return false;
        }
        // s_port is already in network order.
        sin.sin_port = static_cast<in_port_t>(se->s_port);
    }
    // inet_addr answers INADDR_NONE, this same address, for it and for any non-literal, so the
    // broadcast text is caught first.
    if (host == "255.255.255.255") {
        sin.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    } else {
        in_addr_t a = lib_->inet_addr(host.c_str());
        if (a != INADDR_NONE) {
            sin.sin_addr.s_addr = a;
        } else {
            hostent* he = lib_->gethostbyname(host.c_str());
            if (he == nullptr || he->h_addrtype != AF_INET || he->h_addr_list[0] == nullptr) {
                // A null answer reports h_errno; a non-IPv4 answer or one without addresses
                // reports WSANO_DATA.
                SetError(ResolverErrorFromHErrno(he == nullptr ? h_errno : NO_DATA));
                return false;
            }
            std::memcpy(&sin.sin_addr, he->h_addr_list[0], sizeof sin.sin_addr);
        }
    }
    std::memset(&addr, 0, sizeof addr);
    std::memcpy(&addr, &sin, sizeof sin);
    len = sizeof sin;
    return true;
}

bool TBlockingSocket::Resolve(const std::string& host, const std::string& port, sockaddr_storage& addr,
                              socklen_t& len) {
    Report(HR_ResolvingBegin, host + ":" + port);
    int family = Family == SF_IP4 ? AF_INET : Family == SF_IP6 ? AF_INET6 : AF_UNSPEC;
    // Literal text picks the family only while no handle exists; once CreateSocket has run, Family
    // names the handle's own family.
    if (handle_ < 0 && Family == SF_Any) {
        if (IsIp4Text(*lib_, host))
            family = AF_INET;
        else if (IsIp6Text(*lib_, host))
            family = AF_INET6;
    }
    bool ok;
    if (lib_->HasAddressIndependentResolver()) {
        // No family known: the preferred one first, then the other. With PreferIP4 and a host
        // having only IPv6 addresses, IPv4 fails, IPv6 succeeds, and the error is cleared to 0.
        if (family == AF_UNSPEC) {
            const int first = PreferIP4 ? AF_INET : AF_INET6;
            const int second = PreferIP4 ? AF_INET6 : AF_INET;
            ok = ResolveWithAddrInfo(host, port, first, addr, len);
            if (!ok) {
                // The preferred family's answer is the one worth reporting.
                const int firstError = lastError_;
                ok = ResolveWithAddrInfo(host, port, second, addr, len);
                SetError(ok ? 0 : firstError);
            }
        } else {
            ok = ResolveWithAddrInfo(host, port, family, addr, len);
        }
    } else if (family == AF_INET6) {
        SetError(WSAEAFNOSUPPORT);  // IPv6 needs the address-independent resolver
        ok = false;
    } else {
        ok = ResolveIp4(host, port, addr, len);
    }
    if (ok) Report(HR_ResolvingEnd, AddressText(addr) + ":" + port);
    return ok;
}

// --- connecting ---

void TBlockingSocket::CreateSocket(int family) {
    int fd = lib_->socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        SetErrorFromErrno(errno);
        return;
    }
    handle_ = fd;
    nonBlock_ = false;
    // savedFamily_ keeps the caller's setting, such as SF_Any, for Close to restore. A failing
    // queued option records its error, but the rest are still applied.
    savedFamily_ = Family;
    Family = family == AF_INET6 ? SF_IP6 : SF_IP4;
    Report(HR_SocketCreate, family == AF_INET6 ? "IPv6" : "IPv4");
    for (const PendingOption& o : pendingOptions_) {
        if (lib_->setsockopt(handle_, o.level, o.name, &o.value, sizeof o.value) != 0) SetErrorFromErrno(errno);
    }
    pendingOptions_.clear();
}

void TBlockingSocket::ConnectHandle(const sockaddr_storage& addr, socklen_t len) {
    const sockaddr* sa = reinterpret_cast<const sockaddr*>(&addr);
    // 0 or less means an ordinary blocking connect; otherwise the handle is non-blocking during
    // the attempt and goes back to its earlier mode whatever the outcome.
    if (ConnectionTimeout <= 0) {
        if (lib_->connect(handle_, sa, len) != 0) SetErrorFromErrno(errno);
        return;
    }
    const bool previous = nonBlock_;
    SetNonBlockMode(true);
    if (lib_->connect(handle_, sa, len) != 0) {
        const int code = SocketErrorFromErrno(errno);
        if (code == WSAEWOULDBLOCK || code == WSAEINPROGRESS) {
            // An error already set by the wait (a poll failure or a stop) is kept; only a plain
            // expiry becomes WSAETIMEDOUT.
            if (!WaitWritable(ConnectionTimeout)) {
                if (lastError_ == 0) SetError(WSAETIMEDOUT);
            } else {
                // Writable also means "failed": the outcome is in SO_ERROR,
                // so a refused connection is not taken for a connected one.
                int soError = 0;
                socklen_t l = sizeof soError;
                if (lib_->getsockopt(handle_, SOL_SOCKET, SO_ERROR, &soError, &l) != 0) soError = errno;
                SetErrorFromErrno(soError);
            }
        } else {
            SetError(code);
        }
    }
    SetNonBlockMode(previous);
}

void TBlockingSocket::ReadSins() {
    socklen_t l = sizeof local_;
    if (lib_->getsockname(handle_, reinterpret_cast<sockaddr*>(&local_), &l) != 0) local_ = {};
    l = sizeof remote_;
    if (lib_->getpeername(handle_, reinterpret_cast<sockaddr*>(&remote_), &l) != 0) remote_ = {};
}

void TBlockingSocket::Connect(const std::string& host, const std::string& port) {
    ResetLastError();
    connectedHost_ = host;
    // A nonzero ProxyError ends the attempt before anything is resolved.
    if (int proxy = ProxyError(); proxy != 0) {
        SetError(proxy);
    } else {
        sockaddr_storage addr{};
        socklen_t len = 0;
        if (Resolve(host, port, addr, len)) {
            if (handle_ < 0) CreateSocket(addr.ss_family);
            if (lastError_ == 0) ConnectHandle(addr, len);
            if (lastError_ == 0) {
                ReadSins();
                // Leftover bytes and line-end state of an earlier connection must not be read as
                // this peer's data.
                buffer_.clear();
                lastCR_ = lastLF_ = false;
            }
            // Reported whenever resolving succeeded, even when the connect failed.
            Report(HR_Connect, host + ":" + port);
        }
    }
    ErrorBookkeeping();
    // ErrorBookkeeping throws on any recorded error, so AfterConnect runs only for a connected
    // socket.
    if (lastError_ == 0) AfterConnect();
}

void TBlockingSocket::Bind(const std::string& ip, const std::string& port) {
    ResetLastError();
    // The any address on port 0 before a socket exists binds nothing and leaves the family for
    // Connect to choose.
    if (handle_ < 0 && Family == SF_Any && ip == "0.0.0.0" && port == "0") return;
    sockaddr_storage addr{};
    socklen_t len = 0;
    if (Resolve(ip, port, addr, len)) {
        if (handle_ < 0) CreateSocket(addr.ss_family);
        if (lastError_ == 0) {
            if (lib_->bind(handle_, reinterpret_cast<sockaddr*>(&addr), len) != 0)
                SetErrorFromErrno(errno);
            else
                ReadSins();
        }
        Report(HR_Bind, ip + ":" + port);
    }
    ErrorBookkeeping();
}

void TBlockingSocket::Close() {
    ShutdownTls();
    if (handle_ >= 0) {
        // After an error the handle is closed at once, without shutdown or draining.
        if (lastError_ == 0) {
            // Polite close: tell the peer we are done, then swallow whatever
            // it still had in flight so the close does not turn into a reset.
            lib_->shutdown(handle_, SHUT_WR);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Bounded: a peer that never stops sending must not keep us here.
            size_t purged = 0;
            // ReadPacket(0) first hands out buffer_, then what is pending; errors met while
            // draining are discarded by the reset below.
            while ((!buffer_.empty() || PendingBytes() > 0) && lastError_ == 0 && purged < kMaxPurge)
                purged += ReadPacket(0).size();
            ResetLastError();
        }
        lib_->close(handle_);
        handle_ = -1;
        Family = savedFamily_;
    }
    pendingOptions_.clear();
    buffer_.clear();
    lastCR_ = lastLF_ = false;
    nonBlock_ = false;
    Report(HR_SocketClose, "");
}

// --- waiting ---

bool TBlockingSocket::WaitFor(short events, int ms) {
    if (handle_ < 0) {
        SetError(WSAENOTSOCK);
        return false;
    }
    // A negative ms waits without limit. With a heartbeat, ms 5000 and rate 1000 poll in 1000 ms
    // slices, calling OnHeartbeat after each empty one until 5000 ms have passed.
    const bool heartbeat = HeartbeatRate > 0 && OnHeartbeat != nullptr;
    const uint32_t start = GetTickCount();
    int remaining = ms;
    for (;;) {
        int slice = remaining;
        if (heartbeat && (remaining < 0 || remaining > HeartbeatRate)) slice = HeartbeatRate;
        pollfd p{handle_, events, 0};
        const int r = lib_->poll(&p, 1, slice);
        if (r > 0) return true;  // ready, or an error/hang-up the next call will report
        // EINTR is no error: the loop polls again with the time left.
        if (r < 0 && errno != EINTR) {
            SetErrorFromErrno(errno);
            return false;
        }
        if (ms >= 0) {
            const uint32_t elapsed = TicksSince(start);
            if (elapsed >= static_cast<uint32_t>(ms)) return false;
            remaining = ms - static_cast<int>(elapsed);
        }
        if (r == 0 && heartbeat) {
            OnHeartbeat(*this);
            // A stop asked from the heartbeat ends the wait now, not when
            // the time-out runs out.
            if (CheckStop()) return false;
        }
    }
}

bool TBlockingSocket::WaitReadable(int ms) { return WaitFor(POLLIN, ms); }
bool TBlockingSocket::WaitWritable(int ms) { return WaitFor(POLLOUT, ms); }

// Capped at 65536, so one ReadPacket reads at most 64 KiB; a failed query reads as 0.
int TBlockingSocket::PendingBytes() {
    if (handle_ < 0) return 0;
    int n = 0;
    if (lib_->ioctl(handle_, FIONREAD, &n) != 0) return 0;
    return std::min(n, 65536);
}

// --- sending ---

void TBlockingSocket::LimitBandwidth(int bytes, int maxRate, uint32_t& next) {
    // Sleeps until the time earned by the previous call, then sets the next from this size: 10000
    // bytes at 5000 per second put next 2000 ms ahead, delaying the following call. The signed
    // difference survives tick wrap; the 64-bit product cannot overflow.
    if (maxRate <= 0) return;
    const uint32_t now = GetTickCount();
    const int32_t ahead = static_cast<int32_t>(next - now);
    if (ahead > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ahead));
    next = GetTickCount() + static_cast<uint32_t>(static_cast<int64_t>(bytes) * 1000 / maxRate);
}

// One send; on would-block it waits up to NonblockSendTimeout and tries once more. The count may
// be below length; SendText sends the rest.
int TBlockingSocket::PlainSend(const char* data, int length) {
    if (handle_ < 0) {
        SetError(WSAENOTSOCK);
        return -1;
    }
    LimitBandwidth(length, MaxSendBandwidth, nextSendTick_);
    auto once = [&] {
        ssize_t r;
        do {
            // MSG_NOSIGNAL: a peer that has gone away must give an error
            // number, not a signal that ends the process. MSG_DONTWAIT: a
            // peer that stops reading must not hold a blocking handle in
            // send() for ever; the wait below is bounded instead.
            r = lib_->send(handle_, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (r < 0 && errno == EINTR);
        return r;
    };
    ssize_t r = once();
    if (r < 0) {
        const int code = SocketErrorFromErrno(errno);
        if (code != WSAEWOULDBLOCK) {
            SetError(code);
            return -1;
        }
        if (!WaitWritable(NonblockSendTimeout)) {
            if (lastError_ == 0) SetError(WSAETIMEDOUT);
            return -1;
        }
        r = once();
        if (r < 0) {
            SetErrorFromErrno(errno);
            return -1;
        }
    }
    sendCounter_ += static_cast<uint64_t>(r);
    Report(HR_WriteCount, std::to_string(r));
    return static_cast<int>(r);
}

int TBlockingSocket::SendBuffer(const char* data, int length) { return PlainSend(data, length); }

void TBlockingSocket::SendText(std::string_view data) {
    ResetLastError();
    // SendMaxChunk of 0 or less means 64 KiB pieces.
    const size_t chunk = SendMaxChunk > 0 ? static_cast<size_t>(SendMaxChunk) : 65536;
    size_t done = 0;
    while (done < data.size()) {
        if (CheckStop()) break;
        const int n = static_cast<int>(std::min(chunk, data.size() - done));
        const int sent = SendBuffer(data.data() + done, n);
        if (sent < 0 || lastError_ != 0) break;
        if (sent == 0) {
            // Nothing taken and no error: the peer has closed; never spin.
            SetError(WSAECONNRESET);
            break;
        }
        done += static_cast<size_t>(sent);
    }
    ErrorBookkeeping();
}

// --- receiving ---

int TBlockingSocket::PlainRecv(char* data, int length) {
    if (handle_ < 0) {
        SetError(WSAENOTSOCK);
        return -1;
    }
    LimitBandwidth(length, MaxRecvBandwidth, nextRecvTick_);
    ssize_t r;
    do {
        r = lib_->recv(handle_, data, static_cast<size_t>(length), 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        SetErrorFromErrno(errno);
        return -1;
    }
    if (r == 0) {
        SetError(WSAECONNRESET);  // orderly close while we expect data
        return -1;
    }
    recvCounter_ += static_cast<uint64_t>(r);
    Report(HR_ReadCount, std::to_string(r));
    return static_cast<int>(r);
}

int TBlockingSocket::RecvBuffer(char* data, int length) { return PlainRecv(data, length); }

// buffer_ is returned whole before the socket is read; otherwise exactly the pending count is
// read, waiting up to timeout ms when none is pending. Any error leaves the packet empty.
std::string TBlockingSocket::ReadPacket(int timeout) {
    std::string packet;
    if (!buffer_.empty()) {
        packet.swap(buffer_);
    } else if (!CheckStop()) {
        std::this_thread::yield();
        int n = PendingBytes();
        if (n <= 0) {
            if (WaitReadable(timeout)) {
                n = PendingBytes();
                if (n <= 0 && lastError_ == 0) SetError(WSAECONNRESET);  // readable with nothing: closed
            } else if (lastError_ == 0) {
                SetError(WSAETIMEDOUT);
            }
        }
        if (n > 0 && lastError_ == 0) {
            packet.resize(static_cast<size_t>(n));
            const int got = RecvBuffer(packet.data(), n);
            packet.resize(got > 0 && lastError_ == 0 ? static_cast<size_t>(got) : 0);
        }
    }
    // Example: a line ended by a lone "\r" as the last byte set lastCR_, so the next packet
    // "\nNEXT" arrives as "NEXT"; the flags serve one packet only.
    if (ConvertLineEnd && !packet.empty()) {
        // The other half of a CR LF (or LF CR) whose first half ended the
        // previous line belongs to that line end, not to a new empty line.
        if ((lastCR_ && packet[0] == '\n') || (lastLF_ && packet[0] == '\r')) packet.erase(0, 1);
        lastCR_ = lastLF_ = false;
    }
    return packet;
}

std::string TBlockingSocket::ReceivePacket(int timeout) {
    ResetLastError();
    std::string packet = ReadPacket(timeout);
    ErrorBookkeeping();
    return packet;
}

// Collects packets until a line end; with ConvertLineEnd off only CR LF counts, searched from one
// byte back so a split pair is found: "AB\r" then "\nC" gives "AB". MaxLineLength 0 means no
// limit.
std::string TBlockingSocket::ReceiveLine(int timeout) {
    ResetLastError();
    std::string work;
    size_t scanned = 0;
    size_t end = std::string::npos;
    size_t endLength = 0;
    const uint32_t start = GetTickCount();
    int wait = timeout;
    for (;;) {
        work += ReadPacket(wait);
        if (lastError_ != 0) break;
        if (ConvertLineEnd) {
            const size_t p = work.find_first_of("\r\n", scanned);
            if (p != std::string::npos) {
                end = p;
                endLength = 1;
                const char other = work[p] == '\r' ? '\n' : '\r';
                if (p + 1 < work.size() && work[p + 1] == other) {
                    endLength = 2;
                } else if (work[p] == '\r') {
                    lastCR_ = true;
                } else {
                    lastLF_ = true;
                }
            }
        } else {
            const size_t p = work.find("\r\n", scanned > 0 ? scanned - 1 : 0);
            if (p != std::string::npos) {
                end = p;
                endLength = 2;
            }
        }
        scanned = work.size();
        // Only the line itself counts: the packet that ends it may carry
        // the next lines too.
        const size_t lineLength = end != std::string::npos ? end : work.size();
        if (MaxLineLength != 0 && lineLength > static_cast<size_t>(MaxLineLength)) {
            SetError(WSAENOBUFS);
            break;
        }
        if (end != std::string::npos) break;
        // Without InterPacketTimeout, timeout bounds the whole line and each wait gets what
        // remains; with it, every packet gets the full timeout.
        if (!InterPacketTimeout) {
            wait = timeout - static_cast<int>(TicksSince(start));
            if (wait <= 0) {
                SetError(WSAETIMEDOUT);
                break;
            }
        }
    }
    std::string line;
    if (lastError_ == 0) {
        // The bytes after the line end wait in buffer_ for the next read; after an error all
        // collected bytes are dropped.
        line = work.substr(0, end);
        buffer_ = work.substr(end + endLength);
    }
    ErrorBookkeeping();
    return line;
}

// --- names and addresses ---

std::string TBlockingSocket::LocalHostName() const {
    // One byte is held back so the zeroed array always ends in a terminator; failure or an empty
    // name gives 127.0.0.1.
    char name[256] = {};
    if (lib_->gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "127.0.0.1";
    return name;
}

// Any other family, a zeroed address included, reads as 0.0.0.0.
std::string TBlockingSocket::AddressText(const sockaddr_storage& addr) const {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        lib_->inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
    } else if (addr.ss_family == AF_INET6) {
        lib_->inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, text, sizeof text);
    } else {
        return "0.0.0.0";
    }
    return text;
}

static int PortOf(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    return 0;
}

// These read the addresses ReadSins captured at the last connect or bind.
std::string TBlockingSocket::GetLocalSinIP() const { return AddressText(local_); }
int TBlockingSocket::GetLocalSinPort() const { return PortOf(local_); }
std::string TBlockingSocket::GetRemoteSinIP() const { return AddressText(remote_); }
int TBlockingSocket::GetRemoteSinPort() const { return PortOf(remote_); }

}  // namespace nota
