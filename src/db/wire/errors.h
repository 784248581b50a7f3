// Error objects of the database layer.
//
// EMySqlException is raised inside the protocol layers with an error number
// and a message built from the client error table; the protocol connection
// (TMySQLConnection::Run) raises it again as EMyError, which is what callers
// see: the same number in ErrorCode and the same message, classified (broken
// link, duplicate key, syntax error line).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.h"

namespace nota {

// Client error numbers used by this layer.
enum : int {
    CR_UNKNOWN_ERROR = 2000,
    CR_CONN_HOST_ERROR = 2003,
    CR_SERVER_GONE_ERROR = 2006,
    CR_VERSION_ERROR = 2007,
    CR_SERVER_HANDSHAKE_ERR = 2012,
    CR_SERVER_LOST = 2013,
    CR_COMMANDS_OUT_OF_SYNC = 2014,
    CR_NET_PACKET_TOO_LARGE = 2020,
    CR_SSL_CONNECTION_ERROR = 2026,
    CR_MALFORMED_PACKET = 2027,
    CR_NULL_POINTER = 2028,
    CR_WRONG_PROTOCOL = 2046,
    ER_NET_PACKETS_OUT_OF_ORDER = 1156,
    ER_SERVER_SHUTDOWN = 1053,
    ER_CON_COUNT_ERROR = 1040,
    // What a cluster node answers while it is not ready ("WSREP has not yet
    // prepared node for application use").
    ER_UNKNOWN_COM_ERROR = 1047,
    ER_DUP_ENTRY = 1062,
    ER_UNKNOWN_SYSTEM_VARIABLE = 1193,
    ER_PARSE_ERROR = 1064,
};

// The text of a client error number (2000 to 2047); empty outside the table.
std::string_view ClientErrorText(int code);

// The table text with its %s/%d/%u/%X places filled from `args` in order,
// then CR LF and `detail` when a detail is given.
std::string FormatMySqlError(int code, const std::vector<std::string>& args, std::string_view detail);

class EMySqlException : public Exception {
public:
    EMySqlException(int code, std::string message) : Exception(std::move(message)), code_(code) {}
    // A client error from the table, formatted with `args`, with an optional detail line.
    static EMySqlException Client(int code, const std::vector<std::string>& args = {}, std::string_view detail = {});
    // An error packet from the server: no table text, so the message is
    // CR LF followed by the server's text ("#28000Access denied ...").
    static EMySqlException Server(int code, std::string_view serverText);

    int ErrorCode() const noexcept { return code_; }

private:
    int code_;
};

// A database error with a number.
class EDbError : public Exception {
public:
    EDbError(int errorCode, std::string message) : Exception(std::move(message)), errorCode_(errorCode) {}
    int ErrorCode() const noexcept { return errorCode_; }

private:
    int errorCode_;
};

class EMyError : public EDbError {
public:
    using EDbError::EDbError;

    // The link to the server is gone: the connection cannot be used again.
    static bool IsBrokenLinkCode(int code);
    bool IsBrokenLink() const { return IsBrokenLinkCode(ErrorCode()); }
    bool IsDuplicateKey() const { return ErrorCode() == ER_DUP_ENTRY; }
    // For a syntax error: the last run of digits in the message, which is the
    // server's line number; 0 for any other error.
    int LineNumber() const;
};

// Errors of the dataset side that carry no server number: a statement that
// returns no rows where rows are needed, an unknown column type.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace nota
