#include "db/wire/api.h"

#include "db/wire/errors.h"
#include "db/wire/protocol.h"

namespace nota {
namespace {

// Runs `op`, storing a protocol error in the state; returns the error number.
template <typename Op>
int Guarded(TMySqlSession* s, Op&& op) {
    s->LastErrno = 0;
    s->LastError.clear();
    try {
        op();
    } catch (const EMySqlException& e) {
        s->LastErrno = e.ErrorCode();
        s->LastError = e.Message();
    }
    return s->LastErrno;
}

}  // namespace

std::unique_ptr<TMySqlSession> TMySQLDirectAPI::mysql_init() { return std::make_unique<TMySqlSession>(); }

int TMySQLDirectAPI::mysql_options(TMySqlSession* s, int option, int value) {
    switch (option) {
        case MYSQL_OPT_CONNECT_TIMEOUT:
            s->ConnectTimeout = value;
            break;
        case MYSQL_OPT_NAMED_PIPE:
            s->Protocol = TMyProtocol::mpPipe;
            break;
        case MYSQL_OPT_PROTOCOL:
            s->Protocol = static_cast<TMyProtocol>(value);
            break;
        case MYSQL_OPT_READ_TIMEOUT:
        case MYSQL_OPT_WRITE_TIMEOUT:
            s->ReadTimeout = value;
            break;
        default:
            break;
    }
    return 0;
}

bool TMySQLDirectAPI::mysql_real_connect(TMySqlSession* s, std::string_view host, std::string_view user,
                                         std::string_view password, std::string_view database, int port,
                                         std::string_view /*unixSocket*/, uint32_t clientFlags) {
    return Guarded(s, [&] {
               if (!host.empty()) s->Host = std::string(host);
               if (!user.empty()) s->User = std::string(user);
               if (!password.empty()) s->Password = std::string(password);
               if (!database.empty()) s->Database = std::string(database);
               if (port != 0) s->Port = port;
               s->Connect(clientFlags);
           }) == 0;
}

void TMySQLDirectAPI::mysql_close(TMySqlSession* s) {
    if (s != nullptr) s->Close();
}

int TMySQLDirectAPI::mysql_select_db(TMySqlSession* s, std::string_view database) {
    return Guarded(s, [&] {
        s->Command(COM_INIT_DB, database, true);
        s->Database = std::string(database);
    });
}

int TMySQLDirectAPI::mysql_real_query(TMySqlSession* s, std::string_view statement) {
    // Each connection encodes the statement into its own packet buffer (the
    // text is already in the connection's code page), so there is no shared
    // buffer to guard between threads.
    return Guarded(s, [&] { s->Query(statement); });
}

int TMySQLDirectAPI::mysql_ping(TMySqlSession* s) {
    return Guarded(s, [&] { s->Command(COM_PING, {}, true); });
}

int TMySQLDirectAPI::mysql_kill(TMySqlSession* s, uint32_t threadId) {
    char id[4];
    for (int i = 0; i < 4; ++i) id[i] = static_cast<char>(threadId >> (8 * i));
    return Guarded(s, [&] { s->Command(COM_PROCESS_KILL, std::string_view(id, 4), true); });
}

TMySqlResultSet* TMySQLDirectAPI::mysql_use_result(TMySqlSession* s) {
    TMySqlResultSet* r = nullptr;
    Guarded(s, [&] { r = s->UseResult(); });
    return r;
}

const std::string_view* TMySQLDirectAPI::mysql_fetch_row(TMySqlSession* s, TMySqlResultSet* r) {
    bool got = false;
    Guarded(s, [&] { got = r == s->PendingResult() && s->FetchRow(); });
    return got ? r->Row.data() : nullptr;
}

void TMySQLDirectAPI::mysql_free_result(TMySqlSession* s, TMySqlResultSet* r) {
    if (r != nullptr && r == s->PendingResult()) s->FreeResult();
}

bool TMySQLDirectAPI::mysql_more_results(TMySqlSession* s) { return s->MoreResults(); }

int TMySQLDirectAPI::mysql_next_result(TMySqlSession* s) {
    return Guarded(s, [&] { s->NextResult(); });
}

TMySQLAPI& MySQLAPI() {
    // Made on first use and never destroyed: a connection can be closed by
    // whatever owns it at any point of the process's end (another static, a
    // pool shutting down at exit), and every close goes through this object.
    static TMySQLAPI* const api = new TMySQLDirectAPI;
    return *api;
}

}  // namespace nota
