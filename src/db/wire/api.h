// The operations the connection and command objects use on a protocol state,
// in the shape of the classic client library calls. Each one clears the
// stored error, runs, and on a protocol error stores its number and text in
// the state (read back with mysql_errno / mysql_error) instead of raising.
// One object serves every connection of the process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "db/wire/session.h"

namespace nota {

// mysql_options numbers.
enum : int {
    MYSQL_OPT_CONNECT_TIMEOUT = 0,
    MYSQL_OPT_NAMED_PIPE = 2,
    MYSQL_OPT_PROTOCOL = 9,
    MYSQL_OPT_READ_TIMEOUT = 11,
    MYSQL_OPT_WRITE_TIMEOUT = 12,
};

class TMySQLAPI {
public:
    virtual ~TMySQLAPI() = default;

    virtual std::unique_ptr<TMySqlSession> mysql_init() = 0;
    virtual int mysql_options(TMySqlSession* s, int option, int value) = 0;
    virtual bool mysql_real_connect(TMySqlSession* s, std::string_view host, std::string_view user,
                                    std::string_view password, std::string_view database, int port,
                                    std::string_view unixSocket, uint32_t clientFlags) = 0;
    // COM_QUIT and the socket closed; errors are swallowed. The caller frees
    // the state.
    virtual void mysql_close(TMySqlSession* s) = 0;
    virtual int mysql_select_db(TMySqlSession* s, std::string_view database) = 0;
    virtual int mysql_real_query(TMySqlSession* s, std::string_view statement) = 0;
    virtual int mysql_ping(TMySqlSession* s) = 0;
    virtual int mysql_kill(TMySqlSession* s, uint32_t threadId) = 0;
    virtual TMySqlResultSet* mysql_use_result(TMySqlSession* s) = 0;
    // The row's column views (NULL as a null data()), or nullptr at the end
    // or on an error (then mysql_errno is not 0).
    virtual const std::string_view* mysql_fetch_row(TMySqlSession* s, TMySqlResultSet* r) = 0;
    virtual void mysql_free_result(TMySqlSession* s, TMySqlResultSet* r) = 0;
    virtual bool mysql_more_results(TMySqlSession* s) = 0;
    virtual int mysql_next_result(TMySqlSession* s) = 0;

    static uint64_t mysql_field_count(const TMySqlSession* s) { return s->FieldCount; }
    static size_t mysql_num_fields(const TMySqlResultSet* r) { return r->Fields.size(); }
    static const TFieldPacket& mysql_fetch_field_direct(const TMySqlResultSet* r, size_t i) { return r->Fields[i]; }
    static uint64_t mysql_affected_rows(const TMySqlSession* s) { return s->AffectedRows; }
    static uint64_t mysql_insert_id(const TMySqlSession* s) { return s->InsertId; }
    static int mysql_errno(const TMySqlSession* s) { return s->LastErrno; }
    static const std::string& mysql_error(const TMySqlSession* s) { return s->LastError; }
    static const std::string& mysql_info(const TMySqlSession* s) { return s->Info; }
    static uint32_t mysql_thread_id(const TMySqlSession* s) { return s->Greeting.ThreadId; }
    static const std::string& mysql_get_server_info(const TMySqlSession* s) { return s->Greeting.ServerVersion; }
};

// Talks the protocol itself, over the session's own transport.
class TMySQLDirectAPI final : public TMySQLAPI {
public:
    std::unique_ptr<TMySqlSession> mysql_init() override;
    int mysql_options(TMySqlSession* s, int option, int value) override;
    bool mysql_real_connect(TMySqlSession* s, std::string_view host, std::string_view user, std::string_view password,
                            std::string_view database, int port, std::string_view unixSocket,
                            uint32_t clientFlags) override;
    void mysql_close(TMySqlSession* s) override;
    int mysql_select_db(TMySqlSession* s, std::string_view database) override;
    int mysql_real_query(TMySqlSession* s, std::string_view statement) override;
    int mysql_ping(TMySqlSession* s) override;
    int mysql_kill(TMySqlSession* s, uint32_t threadId) override;
    TMySqlResultSet* mysql_use_result(TMySqlSession* s) override;
    const std::string_view* mysql_fetch_row(TMySqlSession* s, TMySqlResultSet* r) override;
    void mysql_free_result(TMySqlSession* s, TMySqlResultSet* r) override;
    bool mysql_more_results(TMySqlSession* s) override;
    int mysql_next_result(TMySqlSession* s) override;
};

// The process-wide API object.
TMySQLAPI& MySQLAPI();

}  // namespace nota
