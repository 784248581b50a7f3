// A program run on a pseudo-terminal of its own, as a person at a terminal
// runs it: the test reads what it writes there, types into it, and can look
// at the terminal's settings (is echo off?) and at the process's
// /proc/PID/cmdline while it runs. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace nota::test {

class TPtyProcess {
public:
    // Starts `argv[0]` with `argv`, the environment plus `environment`
    // ("NAME=value" each), in a session whose controlling terminal is the
    // pseudo-terminal; standard input, output and error are the terminal.
    explicit TPtyProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
    ~TPtyProcess();  // kills the program if it still runs
    TPtyProcess(const TPtyProcess&) = delete;
    TPtyProcess& operator=(const TPtyProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Reads the terminal until `text` has appeared, for at most `ms`.
    bool WaitFor(const std::string& text, int ms = 10000);
    // Everything the program wrote to the terminal so far.
    const std::string& Output() const { return output_; }
    void Type(const std::string& text);
    // Whether the terminal echoes what is typed, as the program left it.
    bool Echoes() const;
    // The arguments in /proc/PID/cmdline after the program's own name, as
    // every local user can read them, their NULs as blanks.
    std::string CommandLine() const;
    // Reads until the program ends (at most `ms`); its exit code, or -1.
    int Wait(int ms = 20000);

private:
    void ReadFor(int ms);

    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    int code_ = -1;
    std::string output_;
};

}  // namespace nota::test
