/*
 * Gets passwords for the tools without the command line: either one line typed on /dev/tty with
 * echo off, or the first line of a file. While echo is off, the saved terminal settings and
 * descriptor are kept in globals, so a handler for SIGINT, SIGTERM and SIGHUP can restore the
 * terminal and re-raise the signal. The earlier handlers are put back once reading ends.
 * HideArgumentBytes overwrites an argument the caller has already copied.
 */
#include "terminal_secret.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/exceptions.h"

namespace nota::tools {
namespace {

// What a signal handler needs to give the terminal its echo back. One
// prompt at a time: the tools ask once, on their main thread.
int g_ttyFd = -1;
// Copied here before g_ttyFd is set, so the handler never restores from stale settings.
termios g_saved;

// After restoring the terminal, the default action is reinstated and the signal raised again, so
// the process ends as the signal would have ended it.
void RestoreAndReraise(int signal) {
    if (g_ttyFd >= 0) ::tcsetattr(g_ttyFd, TCSAFLUSH, &g_saved);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Loops over partial writes and retries on EINTR. Any other error, or a zero write, stops it
// without a report.
void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

std::string ReadSecretFromTerminal(const std::string& prompt) {
    // O_NOCTTY keeps the open from making /dev/tty the controlling terminal, and O_CLOEXEC keeps
    // the descriptor out of child programs.
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw EArgumentError("no terminal to ask for the password on (" + std::string(std::strerror(errno)) + ")");
    termios saved;
    // If the settings cannot be read, echo stays on and no handlers are installed, but the line is
    // still read.
    const bool quiet = ::tcgetattr(fd, &saved) == 0;
    struct sigaction previous[3] = {};
    const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
    if (quiet) {
        // Settings are stored before the descriptor is published, because the handler tests only
        // g_ttyFd.
        g_saved = saved;
        g_ttyFd = fd;
        struct sigaction restore {};
        restore.sa_handler = RestoreAndReraise;
        sigemptyset(&restore.sa_mask);
        for (int i = 0; i < 3; ++i) ::sigaction(signals[i], &restore, &previous[i]);
        termios noEcho = saved;
        noEcho.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
        ::tcsetattr(fd, TCSAFLUSH, &noEcho);
    }
    WriteAll(fd, prompt);
    std::string secret;
    for (;;) {
        char c;
        // Reads one byte at a time until a newline, end of input or an error. A '\r' is dropped
        // anywhere in the line, so "ab\r\n" yields "ab".
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        if (c != '\r') secret += c;
    }
    if (quiet) {
        ::tcsetattr(fd, TCSAFLUSH, &saved);
        // Cleared before the handlers are swapped back, so a late signal leaves the terminal
        // alone.
        g_ttyFd = -1;
        for (int i = 0; i < 3; ++i) ::sigaction(signals[i], &previous[i], nullptr);
    }
    WriteAll(fd, "\n");  // the line end the person typed was not echoed
    ::close(fd);
    return secret;
}

std::string ReadSecretFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // Throws if the file cannot be opened or a read fails. An empty file only sets eof and yields
    // an empty password.
    if (!in || (!std::getline(in, line) && !in.eof())) throw EArgumentError("cannot read the password file " + path);
    // Only one trailing '\r' is removed: "pw\r\n" gives "pw".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Exactly `count` bytes become 'x'; the caller decides how many, such as the length of the secret.
void HideArgumentBytes(char* argument, size_t count) { std::memset(argument, 'x', count); }

}  // namespace nota::tools
