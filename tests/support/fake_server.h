// A scripted server on loopback for the protocol cases a real server does
// not produce: it accepts one connection and runs its steps in order (send
// these bytes, receive one packet, close), then collects whatever the client
// still sends until it closes. Every wait is bounded, so a client that
// misbehaves fails the test instead of hanging it.
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace nota::test {

class TFakeServer {
public:
    TFakeServer();
    ~TFakeServer();

    int Port() const { return port_; }

    void Send(std::string bytes) { steps_.push_back({Step::kSend, std::move(bytes)}); }
    void ReceivePacket() { steps_.push_back({Step::kReceive, {}}); }
    void Close() { steps_.push_back({Step::kClose, {}}); }
    // Accepts a TLS handshake (the test certificate of fake_smtp_tls.h); the
    // following steps go through it.
    void AcceptTls() { steps_.push_back({Step::kAcceptTls, {}}); }
    // The same, offering TLS 1.1 at most (with any cipher): an old server.
    void AcceptOldTls() { steps_.push_back({Step::kAcceptTls, "old"}); }

    // Runs the script on a thread of its own.
    void Start();
    // Waits for the script to end.
    void Join();

    // Each packet received, header included.
    const std::vector<std::string>& Packets() const { return packets_; }
    // Bytes the client sent after the script's last step (TLS or not).
    const std::string& Trailing() const { return trailing_; }

private:
    struct Step {
        enum Kind { kSend, kReceive, kClose, kAcceptTls } kind;
        std::string bytes;
    };
    void Run();

    int listener_ = -1;
    int port_ = 0;
    std::vector<Step> steps_;
    std::vector<std::string> packets_;
    std::string trailing_;
    std::thread thread_;
};

}  // namespace nota::test
