/*
 * Implements nota-sql. ParseArguments turns the command line into TToolOptions, and RunSqlTool
 * then fixes the password (terminal, option or MYSQL_PWD), gathers statements from -e or standard
 * input, and splits them with SplitStatements. It opens one TMyConnection with the TLS mode that
 * SslMode settles and passes each statement to RunStatement. RunStatement streams every result,
 * formatting cells with FormatValue and Escape. Text goes to the server as CP1252 and is printed
 * as UTF-8. The first server or link error ends the run after what was already printed is flushed.
 */
#include "sql_tool.h"

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <iostream>
#include <iterator>

#include "core/exceptions.h"
#include "core/text.h"
#include "db/connection.h"
#include "db/wire/mysql_connection.h"
#include "db/wire/protocol.h"
#include "terminal_secret.h"
#include "version_option.h"

namespace nota::sqltool {
namespace {

// Printed to out for --help, and to err after a parse error.
const char kUsage[] =
    "usage: nota-sql [-h HOST] [-P PORT] [-u USER] [-pPASSWORD] [-D DATABASE] [-e STATEMENTS]\n"
    "                [--connect-timeout=SECONDS] [--read-timeout=SECONDS]\n"
    "                [--ssl] [--ssl-ca=FILE] [--ssl-verify-server-cert]\n"
    "                [--ssl-mode=DISABLED|REQUIRED|VERIFY_CA|VERIFY_IDENTITY]\n"
    "  long forms: --host --port --user --password --database --execute (NAME=VALUE or NAME VALUE)\n"
    "  --connect-timeout: how long to wait for the server while logging in (default 15);\n"
    "  --read-timeout: how long to wait for each reply (default: no limit).\n"
    "  --ssl: encrypt the link (TLS 1.2 or later); --ssl-ca: trusted authorities (the\n"
    "  system's store by default), which also checks the server's certificate;\n"
    "  --ssl-verify-server-cert: check its certificate and name; --ssl-mode says it all at once.\n"
    "  -p alone (or --password alone) asks for the password on the terminal; -psecret\n"
    "  also works but shows it to every user of the machine while the tool starts.\n"
    "  Without either, the password is MYSQL_PWD's. A bare word names the database.\n"
    "  Without -e the statements are read from standard input, separated by ';'.\n"
    "  Result sets print as tab-separated lines under a header line, NULL as \\N;\n"
    "  other statements print the number of rows they affected.\n";

// Escapes only the bytes that would break the tab-separated layout, so a row stays on one line and
// columns split only on real tabs; for example, a cell holding a, TAB, b prints as a, backslash,
// t, b. Other bytes, non-ASCII included, pass unchanged.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            case '\0': out += "\\0"; break;
            default: out += c;
        }
    }
    return out;
}

// A number of seconds for a time-out option.
int Seconds(const std::string& option, const std::string& value) {
    // The whole value must parse as a non-negative int: "15" gives 15; "15s" fails because ptr
    // stops short; "-1" parses but fails on n < 0; "" is refused explicitly; a number too large
    // for int makes from_chars report an error.
    int n = 0;
    const auto r = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size() || n < 0)
        throw EArgumentError("bad " + option + " " + value);
    return n;
}

// The server's message on one line: no leading line break, CR LF as a blank.
std::string OneLine(const std::string& message) {
    // Leading CR and LF bytes are stripped one by one, so "\r\nAccess denied" becomes "Access
    // denied". Each CR LF pair inside becomes one space; a lone CR or LF is kept.
    std::string s = message;
    while (!s.empty() && (s[0] == '\r' || s[0] == '\n')) s.erase(0, 1);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// An explicit --ssl-mode wins over the flags and is matched exactly, which works because
// ParseArguments upper-cases it. Otherwise the strongest flag given decides, so --ssl together
// with --ssl-ca gives VerifyCa.
TSslMode TToolOptions::SslMode() const {
    if (!SslModeText.empty()) {
        if (SslModeText == "DISABLED") return TSslMode::Disabled;
        if (SslModeText == "REQUIRED") return TSslMode::Required;
        if (SslModeText == "VERIFY_CA") return TSslMode::VerifyCa;
        if (SslModeText == "VERIFY_IDENTITY") return TSslMode::VerifyIdentity;
        throw EArgumentError("bad --ssl-mode " + SslModeText);
    }
    if (SslVerifyServerCert) return TSslMode::VerifyIdentity;
    if (!SslCa.empty()) return TSslMode::VerifyCa;
    return Ssl ? TSslMode::Required : TSslMode::Disabled;
}

// Each argument is read as a long option (name up to '='), a short option (value glued on), or a
// bare word taken as the database. The name is then checked and the value stored. A later option
// overwrites an earlier one, except -e, whose values accumulate in order.
TToolOptions ParseArguments(const std::vector<std::string>& args) {
    TToolOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string name, value;
        bool hasValue = false;
        if (a.rfind("--", 0) == 0) {
            const size_t eq = a.find('=');
            // For "--port=3307", eq is 6, so the name is substr(2, 4) = "port" and the value is
            // "3307". Without '=', the name is everything after "--".
            name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                hasValue = true;
            }
        } else if (a.size() >= 2 && a[0] == '-') {
            // Only the second character is looked at, so "-hdb" is host "db", "-?" is help, and
            // "-x" is refused.
            static const std::pair<char, const char*> shortNames[] = {
                {'h', "host"},     {'P', "port"},    {'u', "user"}, {'p', "password"},
                {'D', "database"}, {'e', "execute"}, {'?', "help"}};
            for (const auto& [c, n] : shortNames)
                if (a[1] == c) name = n;
            if (name.empty()) throw EArgumentError("unknown option " + a);
            if (a.size() > 2) {
                value = a.substr(2);
                hasValue = true;
            }
        } else {
            // A bare word is the database, as with the usual client.
            o.Database = a;
            continue;
        }
        // Help only sets a flag; the arguments after it are still parsed, and an error in one of
        // them makes RunSqlTool report it instead of printing help.
        if (name == "help") {
            o.Help = true;
            continue;
        }
        // These two take no value; "--ssl=1" falls through to the name check below and is refused
        // as unknown.
        if ((name == "ssl" || name == "ssl-verify-server-cert") && !hasValue) {
            (name == "ssl" ? o.Ssl : o.SslVerifyServerCert) = true;
            continue;
        }
        if (name != "host" && name != "port" && name != "user" && name != "password" && name != "database" &&
            name != "execute" && name != "connect-timeout" && name != "read-timeout" && name != "ssl-ca" &&
            name != "ssl-mode")
            throw EArgumentError("unknown option " + a);
        // Any other option without a value takes the next argument even if it starts with '-', so
        // "-h -u" sets the host to "-u".
        if (!hasValue) {
            // "-p" alone asks for the password: the value is never the next
            // argument, as with the usual client.
            if (name == "password") {
                // Clears a password given earlier, so "-psecret -p" asks on the terminal; a later
                // "-pother" sets the password again and turns asking off.
                o.Password.clear();
                o.PasswordGiven = false;
                o.AskPassword = true;
                continue;
            }
            if (i + 1 >= args.size()) throw EArgumentError("option " + a + " needs a value");
            value = args[++i];
        }
        if (name == "host")
            o.Host = value;
        else if (name == "port") {
            // Accepts 0 to 65535 written wholly in digits; "70000" and "33o6" are refused.
            int port = 0;
            const auto r = std::from_chars(value.data(), value.data() + value.size(), port);
            if (r.ec != std::errc() || r.ptr != value.data() + value.size() || port < 0 || port > 65535)
                throw EArgumentError("bad port " + value);
            o.Port = port;
        } else if (name == "user")
            o.User = value;
        else if (name == "password") {
            o.Password = value;
            o.PasswordGiven = true;
            o.AskPassword = false;
        } else if (name == "database")
            o.Database = value;
        else if (name == "connect-timeout")
            o.ConnectTimeout = Seconds(name, value);
        else if (name == "read-timeout")
            o.ReadTimeout = Seconds(name, value);
        else if (name == "ssl-ca")
            o.SslCa = value;
        else if (name == "ssl-mode") {
            // Upper-cased so "verify_ca" is accepted.
            o.SslModeText = UpperCase(value);
            (void)o.SslMode();  // an unknown mode is an argument error now, not at login
        } else
            o.Statements.push_back(value);
    }
    return o;
}

// Copies byte by byte into current; each unquoted ';' calls flush. Example: "SELECT 'a;b'; ;SELECT
// 1" gives "SELECT 'a;b'" and "SELECT 1".
std::vector<std::string> SplitStatements(std::string_view s) {
    std::vector<std::string> out;
    std::string current;
    // Keeps the trimmed text only when something is left, so ";;" and a trailing ';' add no
    // statement.
    auto flush = [&] {
        if (!Trim(current).empty()) out.push_back(Trim(current));
        current.clear();
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\'' || c == '"' || c == '`') {
            // Quoted text runs to the same quote; a backslash escapes inside strings.
            current += c;
            for (++i; i < s.size(); ++i) {
                current += s[i];
                // A backslash copies the following byte too, so 'it\'s' does not close at the
                // escaped quote; inside backquotes a backslash is ordinary. An unclosed quote runs
                // to the end of the script and swallows any ';'.
                if (s[i] == '\\' && c != '`' && i + 1 < s.size()) {
                    current += s[++i];
                } else if (s[i] == c) {
                    break;
                }
            }
        } else if (c == '#' || (c == '-' && s.substr(i, 3) == "-- ")) {
            while (i < s.size() && s[i] != '\n') ++i;
            // The comment text is dropped and its line break kept, so words on either side do not
            // join. "-- " needs the space, so "a--b" is not a comment.
            current += '\n';
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const size_t end = s.find("*/", i + 2);
            const size_t stop = end == std::string_view::npos ? s.size() : end + 2;
            current.append(s.substr(i, stop - i));
            i = stop - 1;
        } else if (c == ';') {
            flush();
        } else {
            current += c;
        }
    }
    // Keeps a last statement that has no closing ';'.
    flush();
    return out;
}

std::string FormatValue(const TFieldPacket& field, std::string_view value) {
    // A value whose data pointer is null prints as \N; an empty value with a non-null pointer
    // prints as nothing.
    if (value.data() == nullptr) return "\\N";
    if (field.Type == MYSQL_TYPE_BIT) {
        // The server sends a BIT value as its bytes, most significant first;
        // a person reads it as a number, which for BIT(64) may pass 2^63.
        uint64_t v = 0;
        // Bytes 0x01 0x02 give (1 << 8) | 2 = 258.
        for (const char c : value) v = (v << 8) | static_cast<unsigned char>(c);
        return std::to_string(v);
    }
    // Binary columns skip the CP1252 conversion and are only escaped.
    if (field.Charset == kBinaryCharset) return Escape(value);
    return Escape(Cp1252ToUtf8(value));
}

namespace {

// Prints every result of one statement, in order: a result set as a header
// line and its rows, a statement without rows as the count it affected (not
// the status reply that closes a procedure's results). Raises the first error
// met, after printing what came before it.
void RunStatement(TMySQLConnection& connection, const std::string& sql, int readTimeout, std::ostream& out) {
    // Set before every statement; 0 becomes 31536000 seconds (365 × 86400), which stands in for no
    // limit.
    connection.SetReadTimeout(readTimeout == 0 ? 31536000 : readTimeout);
    connection.Run([&](TMySqlSession& s) {
        s.Query(Utf8ToCp1252(sql));
        bool printedRows = false;
        std::string line;
        while (true) {
            // The count prints only when no result set has printed for this statement yet, so a
            // plain UPDATE prints e.g. 3, while the status that ends a CALL's rows prints nothing.
            if (s.FieldCount == 0) {
                if (!printedRows) out << static_cast<int64_t>(s.AffectedRows) << '\n';
            } else {
                const TMySqlResultSet* r = s.UseResult();
                if (r == nullptr) connection.RaiseLinkGone();
                line.clear();
                for (size_t c = 0; c < r->Fields.size(); ++c) {
                    if (c > 0) line += '\t';
                    line += Escape(Cp1252ToUtf8(r->Fields[c].Name));
                }
                out << line << '\n';
                // Rows are printed as they arrive, so a large result never sits in memory whole.
                while (const std::string_view* row = s.FetchRow()) {
                    line.clear();
                    for (size_t c = 0; c < r->Fields.size(); ++c) {
                        if (c > 0) line += '\t';
                        line += FormatValue(r->Fields[c], row[c]);
                    }
                    out << line << '\n';
                }
                // Freed before asking MoreResults, so the next result can be read.
                s.FreeResult();
                printedRows = true;
            }
            if (!s.MoreResults()) break;
            s.NextResult();
        }
    });
}

}  // namespace

int RunSqlTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    // --version is answered before any other parsing and exits 0.
    if (AnswerVersion(args, "nota-sql", out)) return 0;
    TToolOptions o;
    try {
        o = ParseArguments(args);
    } catch (const Exception& e) {
        // Argument errors give exit 2 with the usage; errors after connecting give exit 1.
        err << "nota-sql: " << e.Message() << '\n' << kUsage;
        return 2;
    }
    if (o.Help) {
        out << kUsage;
        return 0;
    }
    // Asked before the statements are read: standard input may be the same
    // terminal.
    if (o.AskPassword) {
        try {
            o.Password = tools::ReadSecretFromTerminal("Enter password: ");
        } catch (const Exception& e) {
            err << "nota-sql: " << e.Message() << '\n';
            return 2;
        }
    } else if (!o.PasswordGiven) {
        // MYSQL_PWD is read only when no password option was given; "--password=" with an empty
        // value counts as given and shuts the environment out.
        if (const char* fromEnvironment = std::getenv("MYSQL_PWD")) o.Password = fromEnvironment;
    }
    std::vector<std::string> statements;
    if (o.Statements.empty()) {
        // Standard input is read to its end before connecting, then split as one script; each -e
        // string is split on its own, so "-e 'SELECT 1; SELECT 2'" gives two statements.
        const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        statements = SplitStatements(script);
    } else {
        for (const std::string& e : o.Statements)
            for (std::string& s : SplitStatements(e)) statements.push_back(std::move(s));
    }
    TMyConnection connection;
    connection.ConnectionTimeout = o.ConnectTimeout;
    connection.SetServer(Utf8ToCp1252(o.Host));
    connection.SetPort(o.Port);
    connection.SetUsername(Utf8ToCp1252(o.User));
    connection.SetPassword(Utf8ToCp1252(o.Password));
    connection.SetDatabase(Utf8ToCp1252(o.Database));
    // Already checked while parsing. Required turns on TLS without checks, VerifyCa checks the
    // certificate, and VerifyIdentity checks the host name too.
    const TSslMode ssl = o.SslMode();
    if (ssl != TSslMode::Disabled) {
        connection.Options.Protocol = TMyProtocol::mpSSL;
        connection.SSLOptions.CA = o.SslCa;
        connection.SSLOptions.VerifyServerCert = ssl == TSslMode::VerifyCa || ssl == TSslMode::VerifyIdentity;
        connection.SSLOptions.VerifyHost = ssl == TSslMode::VerifyIdentity;
    }
    try {
        connection.Open();
        // Statements run in order on the one connection; the first error stops the rest, but
        // output already printed stays.
        for (const std::string& s : statements) RunStatement(*connection.ProtocolConnection(), s, o.ReadTimeout, out);
    } catch (const EMyError& e) {
        // out is flushed before err is written, so results appear ahead of the error when both go
        // to one terminal.
        out.flush();
        // A server error prints its numeric code as "ERROR code: message"; other failures print
        // "ERROR: message".
        err << "ERROR " << e.ErrorCode() << ": " << Cp1252ToUtf8(OneLine(e.Message())) << '\n';
        return 1;
    } catch (const Exception& e) {
        out.flush();
        err << "ERROR: " << Cp1252ToUtf8(OneLine(e.Message())) << '\n';
        return 1;
    }
    return 0;
}

}  // namespace nota::sqltool
