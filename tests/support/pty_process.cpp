/*
 * Runs a child program on a fresh pseudo-terminal and drives it from the master side. The
 * constructor forks, and the child starts a new session and opens the slave, which makes it the
 * child's controlling terminal. The child then points standard input, output and error at it, adds
 * the extra environment and execs. Every read goes through ReadFor, which appends to output_, so
 * WaitFor, Wait and Output see one growing transcript. Wait reaps the child into ended_ and code_,
 * and the destructor checks ended_ before killing it.
 */
#include "support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace nota::test {

TPtyProcess::TPtyProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    // O_NOCTTY keeps the master from becoming the test process's own controlling terminal.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    // Copied before the fork because ptsname returns a static buffer.
    const std::string slave = ::ptsname(master_);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::setsid();
        const int fd = ::open(slave.c_str(), O_RDWR);  // the first terminal a session opens is its own
        // 126 here and 127 after a failed execv become the exit code that Wait reports.
        if (fd < 0) ::_exit(126);
        ::dup2(fd, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        if (fd > 2) ::close(fd);
        for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
}

TPtyProcess::~TPtyProcess() {
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
}

void TPtyProcess::ReadFor(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return;
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    // Zero or an error means the slave side is closed; sleeping out the slice keeps the WaitFor
    // and Wait loops from spinning.
    if (n > 0)
        output_.append(buf, static_cast<size_t>(n));
    else
        ::usleep(static_cast<useconds_t>(ms) * 1000);  // the program closed the terminal (EIO)
}

bool TPtyProcess::WaitFor(const std::string& text, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (output_.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Slices of at most 100 ms: with 250 ms left, the reads wait 100, 100, then 50.
        ReadFor(static_cast<int>(std::min<long long>(left.count(), 100)));
    }
    return true;
}

void TPtyProcess::Type(const std::string& text) {
    if (::write(master_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot type into the terminal");
}

bool TPtyProcess::Echoes() const {
    termios t;
    // A setting that cannot be read counts as echoing.
    if (::tcgetattr(master_, &t) != 0) return true;
    return (t.c_lflag & ECHO) != 0;
}

std::string TPtyProcess::CommandLine() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/cmdline", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string line = s.str();
    // Drops the program's name through its NUL, so "prog\0-p\0x\0" becomes "-p x ", trailing blank
    // included.
    line.erase(0, line.find('\0') == std::string::npos ? line.size() : line.find('\0') + 1);
    for (char& c : line)
        if (c == '\0') c = ' ';
    return line;
}

int TPtyProcess::Wait(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!ended_ && std::chrono::steady_clock::now() < end) {
        ReadFor(50);
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            // A child ended by a signal gets -1.
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    for (int i = 0; i < 5; ++i) ReadFor(10);  // what it wrote last
    return ended_ ? code_ : -1;
}

}  // namespace nota::test
