#include "db/wire/mysql_connection.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "core/clock.h"
#include "core/text.h"
#include "db/wire/login.h"
#include "db/wire/protocol.h"

namespace nota {

TMySQLConnection::TMySQLConnection() : api_(&MySQLAPI()) {}

TMySQLConnection::~TMySQLConnection() { Disconnect(); }

namespace {

// The whole key file, or an error that names it: a key that cannot be read
// must not silently turn into asking the link for one.
std::string ReadPublicKeyFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.bad() && !text.empty() && text.size() <= kMaxServerPublicKey) return text;
    }
    throw EMyError(CR_SERVER_HANDSHAKE_ERR,
                   FormatMySqlError(CR_SERVER_HANDSHAKE_ERR, {},
                                    Ansi("não foi possível ler a chave pública do servidor em '") + path + "'"));
}

}  // namespace

void TMySQLConnection::Connect() {
    if (session_) return;
    const std::vector<TServerAddress> servers = ParseServerList(params_.Server, params_.Port);
    const std::string publicKey =
        params_.ServerPublicKeyFile.empty() ? std::string() : ReadPublicKeyFile(params_.ServerPublicKeyFile);
    // The connection time-out bounds the walk as a whole: each server gets an
    // equal share of what is left, so one that does not answer at all cannot
    // use up the time of those after it.
    const uint32_t start = GetTickCount();
    const int64_t budgetMs = int64_t{params_.ConnectionTimeout} * 1000;
    for (size_t i = 0;; ++i) {
        int timeout = params_.ConnectionTimeout;
        if (servers.size() > 1 && params_.ConnectionTimeout > 0) {
            const int64_t left = budgetMs - static_cast<int64_t>(TicksSince(start));
            const int64_t share = left / static_cast<int64_t>(servers.size() - i);
            timeout = static_cast<int>(std::max<int64_t>(1, (share + 999) / 1000));
        }
        try {
            ConnectTo(servers[i], timeout, publicKey, servers.size() > 1);
            return;
        } catch (const EMyError& e) {
            // The last server's error, or the one that stops the walk, or
            // the one standing when the time is up, is the caller's.
            const bool timeLeft =
                params_.ConnectionTimeout <= 0 || static_cast<int64_t>(TicksSince(start)) < budgetMs;
            if (i + 1 == servers.size() || !MovesToNextServer(e.ErrorCode()) || !timeLeft) throw;
        }
    }
}

void TMySQLConnection::ConnectTo(const TServerAddress& server, int timeout, const std::string& publicKey,
                                 bool boundedConnect) {
    serverVersion_.clear();
    major_ = minor_ = release_ = 0;
    std::unique_ptr<TMySqlSession> s = api_->mysql_init();
    api_->mysql_options(s.get(), MYSQL_OPT_CONNECT_TIMEOUT, timeout);
    if (params_.Protocol == TMyProtocol::mpPipe) api_->mysql_options(s.get(), MYSQL_OPT_NAMED_PIPE, 0);
    if (params_.Protocol != TMyProtocol::mpDefault)
        api_->mysql_options(s.get(), MYSQL_OPT_PROTOCOL, static_cast<int>(params_.Protocol));
    s->Tls.CaFile = params_.SslCA;
    s->Tls.VerifyChain = params_.SslVerifyCert || params_.SslVerifyHost;
    s->Tls.VerifyHost = params_.SslVerifyHost;
    s->ServerPublicKey = publicKey;
    s->BoundedConnect = boundedConnect;
    if (vio_) s->InstallVio(std::move(vio_));
    uint32_t flags = CLIENT_FOUND_ROWS | CLIENT_MULTI_STATEMENTS;
    if (params_.Compress) flags |= CLIENT_COMPRESS;
    session_ = std::move(s);
    try {
        if (!api_->mysql_real_connect(session_.get(), server.Host, params_.Username, params_.Password,
                                      params_.Database, server.Port, {}, flags))
            RaiseError();
        connectTick_ = GetTickCount();
        valid_ = true;
        serverInUse_ = {server.Host, server.Port == 0 ? kDefaultPort : server.Port};
        serverVersion_ = TMySQLAPI::mysql_get_server_info(session_.get());
        ParseServerVersion();
        const bool before41 = major_ < 4 || (major_ == 4 && minor_ == 0);
        if (before41) {
            params_.UseUnicode = false;
        } else if (params_.UseUnicode) {
            SetReadTimeout(params_.ConnectionTimeout);
            ExecuteDiscard("SET NAMES utf8");
        } else if (!params_.Charset.empty()) {
            SetReadTimeout(params_.ConnectionTimeout);
            ExecuteDiscard("SET NAMES " + params_.Charset);
        }
        clusterNode_ = false;
        if (params_.ClusterSyncWait >= 0) {
            SetReadTimeout(params_.ConnectionTimeout);
            PrepareClusterSession();
        }
        if (AfterLogin) AfterLogin(*this);
    } catch (...) {
        Disconnect();
        throw;
    }
}

void TMySQLConnection::PrepareClusterSession() {
    std::string on;
    try {
        on = FirstValue("SELECT @@wsrep_on");
    } catch (const EMyError& e) {
        // A server that does not know the variable has no cluster support.
        if (e.ErrorCode() == ER_UNKNOWN_SYSTEM_VARIABLE) return;
        throw;
    }
    if (on != "1" && !AnsiSameText(on, "ON")) return;
    clusterNode_ = true;
    // A node answers this query even when it is cut off from the rest of
    // the cluster (queries without tables are let through), so its state is
    // asked for explicitly: a login to a node that cannot serve the store's
    // tables would only fail at the first real statement.
    const std::string ready = FirstValue("SHOW STATUS LIKE 'wsrep_ready'") ;
    if (!AnsiSameText(ready, "ON")) {
        const std::string state = FirstValue("SHOW STATUS LIKE 'wsrep_local_state_comment'");
        throw EMyError(ER_UNKNOWN_COM_ERROR,
                       "WSREP has not yet prepared node for application use (" + (state.empty() ? "?" : state) + ")");
    }
    if (params_.ClusterSyncWait > 0)
        ExecuteDiscard("SET SESSION wsrep_sync_wait = " + std::to_string(params_.ClusterSyncWait));
}

std::string TMySQLConnection::FirstValue(std::string_view statement) {
    if (!session_) RaiseError();
    TMySqlSession* s = session_.get();
    Check(api_->mysql_real_query(s, statement));
    std::string value;
    if (TMySQLAPI::mysql_field_count(s) != 0) {
        TMySqlResultSet* r = api_->mysql_use_result(s);
        if (r == nullptr) {
            Check(TMySQLAPI::mysql_errno(s));
            return value;
        }
        bool first = true;
        while (const std::string_view* row = api_->mysql_fetch_row(s, r)) {
            // SHOW STATUS gives the name first and the value second.
            if (first && TMySQLAPI::mysql_num_fields(r) > 0)
                value = std::string(row[TMySQLAPI::mysql_num_fields(r) - 1]);
            first = false;
        }
        const bool failed = TMySQLAPI::mysql_errno(s) != 0;
        api_->mysql_free_result(s, r);
        if (failed) RaiseError();
    }
    while (api_->mysql_more_results(s)) {
        Check(api_->mysql_next_result(s));
        if (TMySQLAPI::mysql_field_count(s) != 0) DiscardRows();
    }
    return value;
}

void TMySQLConnection::Disconnect() {
    if (!session_) return;
    try {
        api_->mysql_close(session_.get());
    } catch (...) {
        // Closing never fails the caller.
    }
    session_.reset();
}

void TMySQLConnection::ParseServerVersion() {
    const std::string& v = serverVersion_;
    size_t i = 0;
    auto number = [&]() {
        int n = 0;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && n < 100000) n = n * 10 + (v[i++] - '0');
        return n;
    };
    major_ = number();
    if (i < v.size() && v[i] == '.') {
        ++i;
        minor_ = number();
        if (i < v.size()) {
            ++i;
            release_ = number();
        }
    }
}

std::string TMySQLConnection::ServerVersion() const {
    return std::to_string(major_) + "." + std::to_string(minor_) + "." + std::to_string(release_);
}

void TMySQLConnection::SetReadTimeout(int seconds) {
    if (!session_) return;
    api_->mysql_options(session_.get(), MYSQL_OPT_READ_TIMEOUT, seconds);
    api_->mysql_options(session_.get(), MYSQL_OPT_WRITE_TIMEOUT, seconds);
}

void TMySQLConnection::RaiseError() {
    int code = CR_SERVER_GONE_ERROR;
    std::string text = FormatMySqlError(code, {}, {});
    if (session_ && TMySQLAPI::mysql_errno(session_.get()) != 0) {
        code = TMySQLAPI::mysql_errno(session_.get());
        text = TMySQLAPI::mysql_error(session_.get());
    }
    // A cluster node that leaves the cluster while this session is open
    // refuses every statement from then on: for the caller that is a lost
    // link, so the connection is dropped and the next login goes through the
    // list of servers to a node that is still in the cluster.
    if (clusterNode_ && code == ER_UNKNOWN_COM_ERROR) code = CR_SERVER_GONE_ERROR;
    const EMyError error(code, text);
    if (error.IsBrokenLink()) {
        valid_ = false;
        if (OnLinkBroken) OnLinkBroken();
    }
    bool fail = true;
    if (OnError) OnError(error, fail);
    if (!fail) throw EAbort();
    throw error;
}

void TMySQLConnection::SelectDatabase(std::string_view database) {
    if (!session_) RaiseError();
    Check(api_->mysql_select_db(session_.get(), database));
    params_.Database = std::string(database);
}

void TMySQLConnection::Ping() {
    if (!session_) RaiseError();
    Check(api_->mysql_ping(session_.get()));
}

bool TMySQLConnection::CheckValid() {
    valid_ = session_ && api_->mysql_ping(session_.get()) == 0 && api_->mysql_ping(session_.get()) == 0;
    return valid_;
}

void TMySQLConnection::ExecuteDiscard(std::string_view statement) {
    if (!session_) RaiseError();
    TMySqlSession* s = session_.get();
    Check(api_->mysql_real_query(s, statement));
    while (true) {
        if (TMySQLAPI::mysql_field_count(s) != 0) DiscardRows();
        if (!api_->mysql_more_results(s)) break;
        Check(api_->mysql_next_result(s));
    }
}

void TMySQLConnection::DiscardRows() {
    TMySqlSession* s = session_.get();
    TMySqlResultSet* r = api_->mysql_use_result(s);
    if (r == nullptr) {
        Check(TMySQLAPI::mysql_errno(s));
        return;
    }
    // Row by row, not by freeing the result: the server may end the rows
    // with an error (a subquery that returned two rows at row 500), and that
    // error is the statement's.
    while (api_->mysql_fetch_row(s, r) != nullptr) {
    }
    const bool failed = TMySQLAPI::mysql_errno(s) != 0;
    api_->mysql_free_result(s, r);
    if (failed) RaiseError();
}

}  // namespace nota
