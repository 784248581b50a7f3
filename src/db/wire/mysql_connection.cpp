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

TMySQLConnection::TMySQLConnection() = default;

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
            const bool timeLeft = params_.ConnectionTimeout <= 0 || static_cast<int64_t>(TicksSince(start)) < budgetMs;
            if (i + 1 == servers.size() || !MovesToNextServer(e.ErrorCode()) || !timeLeft) throw;
        }
    }
}

void TMySQLConnection::ConnectTo(const TServerAddress& server, int timeout, const std::string& publicKey,
                                 bool boundedConnect) {
    serverVersion_.clear();
    major_ = minor_ = release_ = 0;
    auto s = std::make_unique<TMySqlSession>();
    s->ConnectTimeout = timeout;
    s->Protocol = params_.Protocol;
    s->Host = server.Host;
    s->Port = server.Port;
    s->User = params_.Username;
    s->Password = params_.Password;
    s->Database = params_.Database;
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
        Run([&](TMySqlSession& session) { session.Connect(flags); });
        connectTick_ = GetTickCount();
        valid_ = true;
        serverInUse_ = {server.Host, server.Port == 0 ? kDefaultPort : server.Port};
        serverVersion_ = session_->Greeting.ServerVersion;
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
    const std::string ready = FirstValue("SHOW STATUS LIKE 'wsrep_ready'");
    if (!AnsiSameText(ready, "ON")) {
        const std::string state = FirstValue("SHOW STATUS LIKE 'wsrep_local_state_comment'");
        throw EMyError(ER_UNKNOWN_COM_ERROR,
                       "WSREP has not yet prepared node for application use (" + (state.empty() ? "?" : state) + ")");
    }
    if (params_.ClusterSyncWait > 0)
        ExecuteDiscard("SET SESSION wsrep_sync_wait = " + std::to_string(params_.ClusterSyncWait));
}

std::string TMySQLConnection::FirstValue(std::string_view statement) {
    return Run([&](TMySqlSession& s) {
        s.Query(statement);
        std::string value;
        if (s.FieldCount != 0) {
            const TMySqlResultSet* r = s.UseResult();
            if (r == nullptr) return value;
            try {
                bool first = true;
                while (const std::string_view* row = s.FetchRow()) {
                    // SHOW STATUS gives the name first and the value second.
                    if (first && !r->Fields.empty()) value = std::string(row[r->Fields.size() - 1]);
                    first = false;
                }
            } catch (...) {
                s.FreeResult();
                throw;
            }
            s.FreeResult();
        }
        s.DiscardMoreResults();
        return value;
    });
}

void TMySQLConnection::Disconnect() {
    if (!session_) return;
    try {
        session_->Close();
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
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && n < 100000)
            n = n * 10 + (v[i++] - '0');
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
    session_->ReadTimeout = seconds;
}

void TMySQLConnection::RaiseLinkGone() {
    RaiseError(CR_SERVER_GONE_ERROR, FormatMySqlError(CR_SERVER_GONE_ERROR, {}, {}));
}

void TMySQLConnection::RaiseError(int code, const std::string& text) {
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
    Run([&](TMySqlSession& s) { s.SelectDatabase(database); });
    params_.Database = std::string(database);
}

void TMySQLConnection::Ping() {
    Run([](TMySqlSession& s) { s.Ping(); });
}

bool TMySQLConnection::CheckValid() {
    valid_ = false;
    if (!session_) return valid_;
    try {
        session_->Ping();
        session_->Ping();
        valid_ = true;
    } catch (const EMySqlException&) {
        // The link does not answer: the connection is not valid.
    }
    return valid_;
}

void TMySQLConnection::ExecuteDiscard(std::string_view statement) {
    Run([&](TMySqlSession& s) {
        s.Query(statement);
        s.DiscardRows();
        s.DiscardMoreResults();
    });
}

}  // namespace nota
