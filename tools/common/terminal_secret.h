// Passwords for the support tools without the command line, where every
// local user can read them in /proc/PID/cmdline and they stay in the shell
// history. The tools ask on the terminal instead, with echo off.
#pragma once

#include <string>

namespace nota::tools {

// Writes `prompt` to the controlling terminal (/dev/tty, so a script can
// still feed statements or bodies on standard input), reads one line
// without echoing it and returns it without its line end. The terminal's
// settings are put back afterwards, also when the read is interrupted by
// Ctrl+C. Raises EArgumentError when the process has no terminal.
std::string ReadSecretFromTerminal(const std::string& prompt);

// The first line of the file at `path`, without its line end: a password
// kept in a file readable by its owner only. Raises EArgumentError when the
// file cannot be read.
std::string ReadSecretFromFile(const std::string& path);

// Overwrites `count` bytes of an argument in place with "x", so that
// /proc/PID/cmdline no longer shows the secret given there once the
// program has copied it (it was visible until then: a better way is a
// prompt, the environment or a file).
void HideArgumentBytes(char* argument, size_t count);

}  // namespace nota::tools
