// Numbers of the client/server protocol (version 10): capability flags,
// command bytes, server status bits, column type codes and column flags.
#pragma once

#include <cstdint>

namespace nota {

// Capability flags, exchanged in the greeting and the login packet.
constexpr uint32_t CLIENT_LONG_PASSWORD = 1;
constexpr uint32_t CLIENT_FOUND_ROWS = 2;
constexpr uint32_t CLIENT_LONG_FLAG = 4;
constexpr uint32_t CLIENT_CONNECT_WITH_DB = 8;
constexpr uint32_t CLIENT_COMPRESS = 32;
constexpr uint32_t CLIENT_LOCAL_FILES = 128;
constexpr uint32_t CLIENT_PROTOCOL_41 = 512;
constexpr uint32_t CLIENT_SSL = 2048;
constexpr uint32_t CLIENT_TRANSACTIONS = 8192;
constexpr uint32_t CLIENT_SECURE_CONNECTION = 32768;
constexpr uint32_t CLIENT_MULTI_STATEMENTS = 65536;
constexpr uint32_t CLIENT_MULTI_RESULTS = 131072;
constexpr uint32_t CLIENT_PLUGIN_AUTH = 1u << 19;
// What this client always asks for on top of the caller's flags.
constexpr uint32_t kClientBaseFlags = 0x3A285;

// Command bytes.
constexpr uint8_t COM_QUIT = 1;
constexpr uint8_t COM_INIT_DB = 2;
constexpr uint8_t COM_QUERY = 3;
constexpr uint8_t COM_PROCESS_KILL = 12;
constexpr uint8_t COM_PING = 14;

// Server status bits.
constexpr uint16_t SERVER_STATUS_IN_TRANS = 1;
constexpr uint16_t SERVER_STATUS_AUTOCOMMIT = 2;
constexpr uint16_t SERVER_MORE_RESULTS_EXISTS = 8;
// The session's sql_mode has NO_BACKSLASH_ESCAPES: a backslash in a string
// literal is an ordinary character.
constexpr uint16_t SERVER_STATUS_NO_BACKSLASH_ESCAPES = 0x200;

// Column type codes of the field packets.
enum : uint8_t {
    MYSQL_TYPE_DECIMAL = 0,
    MYSQL_TYPE_TINY = 1,
    MYSQL_TYPE_SHORT = 2,
    MYSQL_TYPE_LONG = 3,
    MYSQL_TYPE_FLOAT = 4,
    MYSQL_TYPE_DOUBLE = 5,
    MYSQL_TYPE_NULL = 6,
    MYSQL_TYPE_TIMESTAMP = 7,
    MYSQL_TYPE_LONGLONG = 8,
    MYSQL_TYPE_INT24 = 9,
    MYSQL_TYPE_DATE = 10,
    MYSQL_TYPE_TIME = 11,
    MYSQL_TYPE_DATETIME = 12,
    MYSQL_TYPE_YEAR = 13,
    MYSQL_TYPE_NEWDATE = 14,
    MYSQL_TYPE_VARCHAR = 15,
    MYSQL_TYPE_BIT = 16,
    MYSQL_TYPE_NEWDECIMAL = 246,
    MYSQL_TYPE_ENUM = 247,
    MYSQL_TYPE_SET = 248,
    MYSQL_TYPE_TINY_BLOB = 249,
    MYSQL_TYPE_MEDIUM_BLOB = 250,
    MYSQL_TYPE_LONG_BLOB = 251,
    MYSQL_TYPE_BLOB = 252,
    MYSQL_TYPE_VAR_STRING = 253,
    MYSQL_TYPE_STRING = 254,
    MYSQL_TYPE_GEOMETRY = 255,
};

// Column flags.
constexpr uint16_t NOT_NULL_FLAG = 1;
constexpr uint16_t PRI_KEY_FLAG = 2;
constexpr uint16_t UNIQUE_KEY_FLAG = 4;
constexpr uint16_t MULTIPLE_KEY_FLAG = 8;
constexpr uint16_t UNSIGNED_FLAG = 32;
constexpr uint16_t BINARY_FLAG = 128;
constexpr uint16_t AUTO_INCREMENT_FLAG = 512;
constexpr uint16_t PART_KEY_FLAG = 0x4000;

// Framing.
constexpr uint32_t kMaxPacketPayload = 0xFFFFFF;
// The largest message this client accepts; it announces the same figure as
// its maximum packet size in the login packet.
constexpr uint32_t kMaxClientPacket = 0x40000000;
// The greeting and the replies to the login are a few dozen bytes; a
// server that sends more before the login is accepted is not one we can talk
// to, and nothing it sends is worth a gigabyte of memory to find that out.
constexpr uint32_t kMaxPreLoginMessage = 64 * 1024;
constexpr uint8_t kLatin1Charset = 8;
// The character set number of binary columns (and of numbers and dates).
constexpr uint16_t kBinaryCharset = 63;
constexpr int kDefaultPort = 3306;

}  // namespace nota
