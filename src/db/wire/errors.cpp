/*
 * Builds the messages of client errors 2000 to 2047 from a table of printf-style templates indexed
 * by code. FormatMySqlError fills the template's placeholders in order with text arguments and
 * puts any detail after a line break. The EMySqlException factories build their message through
 * it: Client with arguments and an optional detail, Server with the server's text as the detail.
 * EMyError sorts error codes that mean the link is broken and reads a line number out of
 * parse-error messages.
 */
#include "db/wire/errors.h"

#include <array>
#include <cctype>

namespace nota {
namespace {

// Client error texts, 2000 to 2047 in order.
constexpr std::array<std::string_view, 48> kClientErrors = {
    "Unknown MySQL error",                                                              // 2000
    "Can't create UNIX socket (%d)",                                                    // 2001
    "Can't connect to local MySQL server through socket '%s' (%d)",                     // 2002
    "Can't connect to MySQL server on '%s' (%d)",                                       // 2003
    "Can't create TCP/IP socket (%d)",                                                  // 2004
    "Unknown MySQL server host '%s' (%d)",                                              // 2005
    "MySQL server has gone away",                                                       // 2006
    "Protocol mismatch. Server Version = %d Client Version = %d",                       // 2007
    "MySQL client run out of memory",                                                   // 2008
    "Wrong host info",                                                                  // 2009
    "Localhost via UNIX socket",                                                        // 2010
    "%s via TCP/IP",                                                                    // 2011
    "Error in server handshake",                                                        // 2012
    "Lost connection to MySQL server during query",                                     // 2013
    "Commands out of sync;  You can't run this command now",                            // 2014
    "%s via named pipe",                                                                // 2015
    "Can't wait for named pipe to host: %s  pipe: %s (%u)",                             // 2016
    "Can't open named pipe to host: %s  pipe: %s (%u)",                                 // 2017
    "Can't set state of named pipe to host: %s  pipe: %s (%u)",                         // 2018
    "Can't initialize character set %s (path: %s)",                                     // 2019
    "Got packet bigger than 'max_allowed_packet'",                                      // 2020
    "Embedded server",                                                                  // 2021
    "Error on SHOW SLAVE STATUS:",                                                      // 2022
    "Error on SHOW SLAVE HOSTS:",                                                       // 2023
    "Error connecting to slave:",                                                       // 2024
    "Error connecting to master:",                                                      // 2025
    "SSL connection error",                                                             // 2026
    "Malformed packet",                                                                 // 2027
    "Invalid use of null pointer",                                                      // 2028
    "Statement not prepared",                                                           // 2029
    "No data supplied for parameters in prepared statement",                            // 2030
    "Data truncated",                                                                   // 2031
    "No parameters exist in the statement",                                             // 2032
    "Invalid parameter number",                                                         // 2033
    "Can't send long data for non-string/non-binary data types (parameter: %d)",        // 2034
    "Using unsupported buffer type: %d  (parameter: %d)",                               // 2035
    "Shared memory (%u)",                                                               // 2036
    "Can't open shared memory. Request event don't create  (%u)",                       // 2037
    "Can't open shared memory. Answer event don't create  (%u)",                        // 2038
    "Can't open shared memory. File mapping don't create  (%u)",                        // 2039
    "Can't open shared memory. Map of memory don't create  (%u)",                       // 2040
    "Can't open shared memory. File mapping don't create for client (%u)",              // 2041
    "Can't open shared memory. Map of memory don't create for client (%u)",             // 2042
    "Can't open shared memory. %s event don't create for client (%u)",                  // 2043
    "Can't open shared memory. Server abandoded and don't sent the answer event (%u)",  // 2044
    "Can't open shared memory. Can't send the request event to server (%u)",            // 2045
    "Wrong or unknown protocol",                                                        // 2046
    "Invalid connection handle",                                                        // 2047
};

}  // namespace

// The range check keeps the index within the 48 entries: 2006 gives entry 6. Any code outside it
// gives an empty view, so formatting produces no template text.
std::string_view ClientErrorText(int code) {
    if (code < 2000 || code > 2047) return {};
    return kClientErrors[static_cast<size_t>(code - 2000)];
}

// The template is walked once. Each %s, %d, %u or %X takes the next argument in order whatever its
// letter, because arguments are already text. A missing argument inserts nothing but still
// advances. Extra arguments are ignored.
std::string FormatMySqlError(int code, const std::vector<std::string>& args, std::string_view detail) {
    const std::string_view text = ClientErrorText(code);
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '%' at the very end of the template is copied as it is.
        if (c != '%' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char k = text[i + 1];
        if (k == '%') {
            out += '%';
            ++i;
        } else if (k == 's' || k == 'd' || k == 'u' || k == 'X') {
            // Example: code 2003 with args {"db1", "111"} gives "Can't connect to MySQL server on
            // 'db1' (111)".
            if (next < args.size()) out += args[next];
            ++next;
            ++i;
        } else {
            // A '%' before any other letter is kept, and that letter is copied on the next pass.
            out += c;
        }
    }
    // The detail goes after a CR LF. For a code with no template, out is still empty here, so the
    // result is the CR LF followed by the detail.
    if (!detail.empty()) {
        out += "\r\n";
        out.append(detail);
    }
    return out;
}

EMySqlException EMySqlException::Client(int code, const std::vector<std::string>& args, std::string_view detail) {
    return EMySqlException(code, FormatMySqlError(code, args, detail));
}

// Server codes lie outside 2000 to 2047, so the message is the line break followed by the server's
// own text, with no template or arguments.
EMySqlException EMySqlException::Server(int code, std::string_view serverText) {
    return EMySqlException(code, FormatMySqlError(code, {}, serverText));
}

// Exactly four codes count as a broken link: one server code (ER_SERVER_SHUTDOWN) and three client
// codes for a host that cannot be reached, a gone server and a lost connection.
bool EMyError::IsBrokenLinkCode(int code) {
    return code == ER_SERVER_SHUTDOWN || code == CR_CONN_HOST_ERROR || code == CR_SERVER_GONE_ERROR ||
           code == CR_SERVER_LOST;
}

int EMyError::LineNumber() const {
    if (ErrorCode() != ER_PARSE_ERROR) return 0;
    const std::string& m = Message();
    size_t end = m.size();
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(m[end - 1]))) --end;
    size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(m[begin - 1]))) --begin;
    int line = 0;
    // Digits stop being added once the value reaches 100000000. The largest value still extended
    // is 99999999, which gives at most 999999999 and fits an int. For example, "1234567890" yields
    // 123456789.
    for (size_t i = begin; i < end && line < 100000000; ++i) line = line * 10 + (m[i] - '0');
    return line;
}

}  // namespace nota
