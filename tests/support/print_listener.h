// The printer at the end of the private spooler's raw queue: a loopback TCP
// listener that takes one connection and keeps every byte sent to it.
#pragma once

#include <string>

namespace nota::test {

class TPrintListener {
public:
    explicit TPrintListener(int port);  // listens at once; throws when the port is taken
    ~TPrintListener();
    TPrintListener(const TPrintListener&) = delete;
    TPrintListener& operator=(const TPrintListener&) = delete;

    // Waits for the spooler to connect and send a job; returns the bytes once
    // it closes. False when nothing came within `timeoutMs`.
    bool Receive(std::string& bytes, int timeoutMs);

private:
    int fd_ = -1;
};

}  // namespace nota::test
