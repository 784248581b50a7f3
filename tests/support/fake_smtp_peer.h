// Scripted peers for the transport tests: a listener on 127.0.0.1 with an
// ephemeral port that runs a handler, on its own thread, for every
// connection it accepts. The handler talks through FakePeer, which can send
// exact packets, read lines, switch to TLS and notice the client's close.
// Everything it reads is kept, so a test can check what the client sent,
// byte for byte.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

typedef struct ssl_st SSL;

namespace nota::test {

class FakePeer {
public:
    FakePeer(int fd, const std::atomic<bool>& stop);
    ~FakePeer();
    FakePeer(const FakePeer&) = delete;
    FakePeer& operator=(const FakePeer&) = delete;

    // One write call (TLS: one record), so the bytes leave as one packet.
    bool Send(const std::string& bytes);
    // Reads up to CR LF; the line comes without it. False on close/time-out.
    bool ReadLine(std::string& line, int timeoutMs = 5000);
    // Reads until `terminator` has arrived; `data` is what came before it.
    bool ReadUntil(const std::string& terminator, std::string& data, int timeoutMs = 5000);
    // Server side of the TLS handshake.
    bool StartTls();
    // Waits for the client to close; true when it did (EOF) in time.
    bool WaitForClose(int timeoutMs = 5000);
    // The result of the next read after the client went away: 0 for an
    // orderly close, the errno (ECONNRESET) for a reset.
    int ReadOutcome(int timeoutMs = 5000);
    void Close();

    bool InTls() const { return ssl_ != nullptr; }
    // The server is shutting down: a handler that waits should stop.
    bool Stopping() const { return stop_.load(); }
    std::string ServerName() const;  // SNI the client sent, "" if none
    int Fd() const { return fd_; }

    // Called with every byte received (after decryption).
    std::function<void(const std::string&)> onReceive;

private:
    // Appends what arrives within the time-out; false on close or time-out.
    bool Fill(int timeoutMs);

    int fd_;
    SSL* ssl_ = nullptr;
    const std::atomic<bool>& stop_;
    std::string buffer_;
    int lastErrno_ = 0;
    bool closed_ = false;  // the client closed (or reset) the connection
};

class FakeServer {
public:
    using Handler = std::function<void(FakePeer& peer)>;
    // `backlog` 0 keeps the accept queue minimal (for connect time-outs);
    // with `accept` false connections are queued but never taken.
    explicit FakeServer(Handler handler, bool implicitTls = false, bool accept = true, int backlog = 16);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::string Port() const { return std::to_string(port_); }
    int Connections() const { return connections_.load(); }
    // Every byte received so far, over all connections.
    std::string Received() const;

private:
    void Run();

    Handler handler_;
    bool implicitTls_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

// A loopback port that is bound but not listening: connecting to it is
// refused at once, and nothing else can take the port while it lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    const std::string& Port() const { return port_; }

private:
    int fd_;
    std::string port_;
};

}  // namespace nota::test
