// nota-sql: connects with the options of the usual MySQL command-line client
// and prints what the statements return, so support staff can see whether a
// store machine reaches its database and what it finds there.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "db/wire/replies.h"

namespace nota::sqltool {

// How the link is protected, as the usual client's --ssl-mode names it:
// DISABLED (plain), REQUIRED (TLS, certificate not checked), VERIFY_CA (TLS,
// certificate checked against --ssl-ca or the system's store), VERIFY_IDENTITY
// (and its name against the host).
enum class TSslMode { Disabled, Required, VerifyCa, VerifyIdentity };

struct TToolOptions {
    std::string Host;
    int Port = 3306;
    std::string User;
    std::string Password;
    bool PasswordGiven = false;  // -pTEXT or --password=TEXT (even empty)
    bool AskPassword = false;    // -p or --password alone: ask on the terminal
    std::string Database;
    std::vector<std::string> Statements;  // from -e; empty means standard input
    int ConnectTimeout = 15;              // seconds to wait for the server while logging in
    int ReadTimeout = 0;                  // seconds to wait for a reply; 0 means no limit
    bool Help = false;
    // --ssl, --ssl-ca FILE, --ssl-verify-server-cert and --ssl-mode MODE, as
    // given; SslMode() settles them.
    bool Ssl = false;
    std::string SslCa;
    bool SslVerifyServerCert = false;
    std::string SslModeText;
    // --ssl-mode when given; else VERIFY_IDENTITY for --ssl-verify-server-cert,
    // VERIFY_CA for --ssl-ca, REQUIRED for --ssl, DISABLED without any.
    TSslMode SslMode() const;
};

// Parses -h -P -u -p<password> -D -e and --host --port --user --password
// --database --execute --connect-timeout --read-timeout --ssl-ca --ssl-mode
// (with "=" or a separate value), and the flags --ssl and
// --ssl-verify-server-cert. "-p" and "--password" alone ask for the password;
// they never take the next argument. Raises EArgumentError on an unknown
// option, a missing value or a number that is not one.
TToolOptions ParseArguments(const std::vector<std::string>& args);

// Splits a script into statements at ";" outside quotes, backquotes and
// comments; blank statements are dropped.
std::vector<std::string> SplitStatements(std::string_view script);

// A column value as the tool prints it: NULL as \N; otherwise the text the
// server sent (numbers, decimals and dates exactly as stored), except that a
// BIT value prints as its unsigned number. Text of a character column is
// converted from CP1252 to UTF-8; the bytes of a binary column (charset 63)
// are printed as they are. Tab, line breaks, backslash and NUL are escaped.
std::string FormatValue(const TFieldPacket& field, std::string_view value);

// Runs the tool; returns the exit code (0, or 1 after an error, 2 for bad
// arguments or no terminal to ask for the password on). Without a password
// option the password is MYSQL_PWD's, as with the usual client. Every result of a statement is printed in order (a CALL may
// return several); an error in any of them is printed and ends the run.
int RunSqlTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace nota::sqltool
