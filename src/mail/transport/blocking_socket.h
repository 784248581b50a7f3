// A blocking TCP socket. An operation that fails raises ESocketError with the
// error number and its text; LastErrorCode and LastErrorText keep the same
// two for reading afterwards (0 and "" once an operation succeeded). It reads
// lines with a time-out through a receive buffer, so bytes that arrive after a
// line end are kept for the next read.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/transport/socket_errors.h"
#include "mail/transport/socket_library.h"

namespace nota {

enum TSocketFamily { SF_Any, SF_IP4, SF_IP6 };

enum THookSocketReason {
    HR_ResolvingBegin,
    HR_ResolvingEnd,
    HR_SocketCreate,
    HR_SocketClose,
    HR_Bind,
    HR_Connect,
    HR_CanRead,
    HR_CanWrite,
    HR_Listen,
    HR_Accept,
    HR_ReadCount,
    HR_WriteCount,
    HR_Wait,
    HR_Error
};

class TBlockingSocket;
using THookSocketStatus =
    std::function<void(TBlockingSocket& sender, THookSocketReason reason, const std::string& value)>;
using THookHeartbeat = std::function<void(TBlockingSocket& sender)>;

class TBlockingSocket {
public:
    TBlockingSocket();
    virtual ~TBlockingSocket();
    TBlockingSocket(const TBlockingSocket&) = delete;
    TBlockingSocket& operator=(const TBlockingSocket&) = delete;

    // --- settings ---
    bool ConvertLineEnd = false;     // accept CR LF, LF CR, CR or LF as a line end
    int MaxLineLength = 0;           // 0 = no limit on buffered line data
    bool InterPacketTimeout = true;  // the read time-out applies to each wait
    TSocketFamily Family = SF_Any;
    bool PreferIP4 = true;
    int ConnectionTimeout = 0;        // ms for connect and TLS handshake; 0 = blocking
    int NonblockSendTimeout = 15000;  // ms to wait when a send would block
    int SendMaxChunk = 65536;
    int MaxSendBandwidth = 0;  // bytes per second, 0 = unlimited
    int MaxRecvBandwidth = 0;
    // Every failed operation raises; the property stays readable under its
    // published name.
    static constexpr bool RaiseExcept = true;
    // May be set from another thread: the next send or receive fails with
    // 10053 and clears it.
    std::atomic<bool> StopFlag{false};
    int HeartbeatRate = 0;  // ms between OnHeartbeat calls during waits
    void* Owner = nullptr;  // back reference kept for the owner
    THookSocketStatus OnStatus;
    THookHeartbeat OnHeartbeat;

    // --- state ---
    int Socket() const { return handle_; }
    // The error the last operation raised, or 0 and "" when it succeeded.
    int LastErrorCode() const { return lastError_; }
    const std::string& LastErrorText() const { return lastErrorText_; }
    bool NonBlockMode() const { return nonBlock_; }
    void SetNonBlockMode(bool value);
    uint64_t RecvCounter() const { return recvCounter_; }
    uint64_t SendCounter() const { return sendCounter_; }
    // The host text given to the last Connect (used for TLS host checks).
    const std::string& ConnectedHost() const { return connectedHost_; }
    std::string GetLocalSinIP() const;
    int GetLocalSinPort() const;
    std::string GetRemoteSinIP() const;
    int GetRemoteSinPort() const;

    // --- operations (each raises ESocketError when it fails) ---
    void Connect(const std::string& host, const std::string& port);
    void Bind(const std::string& ip, const std::string& port);
    // Never raises: after an error it closes without the polite shutdown.
    void Close();
    void SendText(std::string_view data);
    std::string ReceiveLine(int timeout);
    // One packet: what the receive buffer holds, or what the network has
    // (waiting at most `timeout` ms), with line-end halves dropped.
    std::string ReceivePacket(int timeout);
    virtual int PendingBytes();
    // Whether the handle became readable (writable) within `ms`. False also
    // when the wait itself failed or was stopped; the operation that waits
    // raises for it.
    [[nodiscard]] bool WaitReadable(int ms);
    [[nodiscard]] bool WaitWritable(int ms);
    std::string LocalHostName() const;
    static std::string ErrorText(int code) { return SocketErrorText(code); }
    // Applied at once when the handle exists, else when it is created.
    void SetSocketOption(int level, int name, int value);

    // Calls go through this table (by default the process-wide binding).
    void SetSocketLibrary(const TSocketLibrary& library) { lib_ = &library; }
    const TSocketLibrary& Library() const { return *lib_; }

protected:
    // Plain transfer; a TLS socket routes these through its TLS object.
    // They return the byte count, or -1 with the error already set.
    virtual int SendBuffer(const char* data, int length);
    virtual int RecvBuffer(char* data, int length);
    virtual void ShutdownTls() {}
    virtual void AfterConnect() {}
    // Non-zero when the socket is asked for a connection it cannot make
    // directly (a proxy it does not speak).
    virtual int ProxyError() const { return 0; }
    // The text stored for an error number (a TLS socket may say more).
    virtual std::string ErrorDescription(int code) { return SocketErrorText(code); }

    // Forgets bytes received but not yet read, and any half line end.
    void DropReceiveBuffer() {
        buffer_.clear();
        lastCR_ = lastLF_ = false;
    }
    // Within an operation the error is gathered here; the operation's end
    // (ErrorBookkeeping) raises it. Close reads it too: after an error the
    // connection is not closed politely.
    void ResetLastError();
    void SetError(int code) { lastError_ = code; }
    void SetErrorFromErrno(int err) { lastError_ = SocketErrorFromErrno(err); }
    // Ends an operation: refreshes the error text, and for an error reports
    // HR_Error and raises ESocketError.
    void ErrorBookkeeping();
    void Report(THookSocketReason reason, const std::string& value);
    int PlainSend(const char* data, int length);
    int PlainRecv(char* data, int length);

private:
    [[nodiscard]] bool Resolve(const std::string& host, const std::string& port, sockaddr_storage& addr,
                               socklen_t& len);
    [[nodiscard]] bool ResolveWithAddrInfo(const std::string& host, const std::string& port, int family,
                                           sockaddr_storage& addr, socklen_t& len);
    [[nodiscard]] bool ResolveIp4(const std::string& host, const std::string& port, sockaddr_storage& addr,
                                  socklen_t& len);
    std::string ReadPacket(int timeout);
    void CreateSocket(int family);
    void ConnectHandle(const sockaddr_storage& addr, socklen_t len);
    void ReadSins();
    [[nodiscard]] bool WaitFor(short events, int ms);
    [[nodiscard]] bool CheckStop();
    void LimitBandwidth(int bytes, int maxRate, uint32_t& next);
    std::string AddressText(const sockaddr_storage& addr) const;

    const TSocketLibrary* lib_;
    int handle_ = -1;
    int lastError_ = 0;
    std::string lastErrorText_;
    std::string buffer_;
    bool lastCR_ = false;
    bool lastLF_ = false;
    bool nonBlock_ = false;
    TSocketFamily savedFamily_ = SF_Any;
    struct PendingOption {
        int level, name, value;
    };
    std::vector<PendingOption> pendingOptions_;
    sockaddr_storage local_{};
    sockaddr_storage remote_{};
    std::string connectedHost_;
    uint64_t recvCounter_ = 0;
    uint64_t sendCounter_ = 0;
    uint32_t nextSendTick_ = 0;
    uint32_t nextRecvTick_ = 0;
};

}  // namespace nota
