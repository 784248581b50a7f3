/*
 * Implements the connection component. Property setters close or retarget an open link. Open and
 * Close take a logged-in protocol connection from the pool or a fresh login and give it back.
 * HandleError retires a broken link, and ExecSQL runs statements. Clients are told
 * ConnectionOpened after connection_ is set, ConnectionClosing before it is released, and
 * ConnectionDestroyed at destruction. Each walk over the client list uses a copy, because a
 * callback may register or unregister clients.
 */
#include "db/connection.h"

#include "core/text.h"
#include "db/param_lexer.h"
#include "db/pool_manager.h"
#include "db/wire/command.h"
#include "db/wire/errors.h"
#include "db/wire/mysql_connection.h"
#include "db/wire/vio.h"

namespace nota {

TMyConnection::TMyConnection(TComponentBase* owner) : TComponentBase(owner) {}

TMyConnection::~TMyConnection() {
    // Close and the release of a retired connection may throw, and a destructor must not, so their
    // errors are swallowed.
    try {
        Close();
        if (retired_) ReleaseProtocolConnection(std::move(retired_));
    } catch (...) {
        // Destruction goes on.
    }
    // The list is moved out first, so a client that unregisters itself from ConnectionDestroyed
    // edits an empty member rather than the vector being walked.
    const std::vector<TConnectionClient*> clients = std::move(clients_);
    for (TConnectionClient* client : clients) client->ConnectionDestroyed();
}

void TMyConnection::SetServer(const AnsiString& v) {
    if (v == login_.Server) return;
    Close();
    login_.Server = v;
}

void TMyConnection::SetPort(int v) {
    if (v == login_.Port) return;
    Close();
    login_.Port = v;
}

void TMyConnection::SetUsername(const AnsiString& v) {
    if (v == login_.Username) return;
    Close();
    login_.Username = v;
}

void TMyConnection::SetPassword(const AnsiString& v) {
    if (v == login_.Password) return;
    Close();
    login_.Password = v;
}

void TMyConnection::SetDatabase(const AnsiString& v) {
    if (v == login_.Database) return;
    login_.Database = v;
    // Unlike the other setters this does not close; the name is stored before SelectDatabase, so
    // it stays even if that call throws.
    if (connection_) connection_->SelectDatabase(v);
}

bool TMyConnection::Connected() const { return connection_ != nullptr; }

uint64_t TMyConnection::StatementCount() const {
    return connection_ && connection_->Session() ? connection_->Session()->QueryCount : 0;
}

int TMyConnection::ServerMajor() const { return connection_ ? connection_->ServerMajor() : 0; }
int TMyConnection::ServerMinor() const { return connection_ ? connection_->ServerMinor() : 0; }
int TMyConnection::ServerRelease() const { return connection_ ? connection_->ServerRelease() : 0; }

void TMyConnection::InstallVio(std::unique_ptr<TMySqlVio> vio) { nextVio_ = std::move(vio); }

TMyConnectionParameters TMyConnection::PoolParameters() const {
    TMyConnectionParameters p;
    p.Pooling = PoolingOptions;
    p.Login = login_;
    p.Login.ConnectionTimeout = ConnectionTimeout;
    p.Login.Compress = Options.Compress;
    p.Login.UseUnicode = Options.UseUnicode;
    p.Login.Charset = Options.Charset;
    p.Login.Protocol = Options.Protocol;
    p.Login.Embedded = Options.Embedded;
    p.Login.Direct = Options.Direct;
    p.Login.ClusterSyncWait = Options.ClusterSyncWait;
    p.Login.SslCA = SSLOptions.CA;
    p.Login.SslVerifyCert = SSLOptions.VerifyServerCert;
    p.Login.SslVerifyHost = SSLOptions.VerifyHost;
    p.Login.ServerPublicKeyFile = SSLOptions.ServerPublicKeyFile;
    return p;
}

std::string TMyConnection::ServerInUse() const {
    if (!connection_ || connection_->ServerInUse().Host.empty()) return login_.Server;
    const TServerAddress& a = connection_->ServerInUse();
    // Port 0 means 3306. With Port 0, a server on 3307 gives "db2:3307", and one on 3306 gives
    // just "db2".
    const int port = login_.Port == 0 ? 3306 : login_.Port;
    return a.Port == port ? a.Host : a.Host + ":" + std::to_string(a.Port);
}

std::unique_ptr<TMySQLConnection> TMyConnection::TakeProtocolConnection() {
    // A transport installed for one login (tests) gets a connection of its own.
    if (Pooling && !nextVio_) return MyConnectionPoolManager().Take(PoolParameters());
    // Without pooling, or with a test transport pending, a new protocol connection logs in with
    // the current parameters; the vio is moved in, so it serves one login only.
    auto c = std::make_unique<TMySQLConnection>();
    c->SetParams(PoolParameters().Login);
    if (nextVio_) c->InstallVio(std::move(nextVio_));
    c->Connect();
    return c;
}

void TMyConnection::ReleaseProtocolConnection(std::unique_ptr<TMySQLConnection> connection) {
    // The handler captured this component; clearing it keeps a pooled connection from calling back
    // into a component it no longer belongs to.
    connection->OnError = nullptr;
    // A pooled connection always goes back, even a broken one: the pool
    // frees what it cannot keep and counts the slot free again.
    if (connection->Pool) {
        ReturnToPool(std::move(connection));
        return;
    }
    connection->Disconnect();
}

void TMyConnection::Open() {
    if (connection_) return;
    // A link retired by HandleError is freed here, once the operation it was running has unwound.
    if (retired_) ReleaseProtocolConnection(std::move(retired_));
    // LoginPrompt: no login dialog is registered, so the configured user
    // name and password are used as they are.
    std::unique_ptr<TMySQLConnection> c = TakeProtocolConnection();
    // The handler is set only after the login, so errors raised while taking the connection reach
    // the caller without passing OnError.
    c->OnError = [this](const EMyError& e, bool& fail) { HandleError(e, fail); };
    connection_ = std::move(c);
    for (TConnectionClient* client : std::vector<TConnectionClient*>(clients_)) client->ConnectionOpened();
}

void TMyConnection::Close() {
    if (!connection_) return;
    for (TConnectionClient* client : std::vector<TConnectionClient*>(clients_)) client->ConnectionClosing();
    // connection_ is emptied before the release, so Connected() is already false if releasing
    // throws.
    std::unique_ptr<TMySQLConnection> c = std::move(connection_);
    if (c) ReleaseProtocolConnection(std::move(c));
}

void TMyConnection::HandleError(const EMyError& error, bool& fail) {
    if (OnError) OnError(*this, error, fail);
    // Only a broken link closes the component; other errors leave the connection open.
    if (!error.IsBrokenLink() || !connection_) return;
    // The link is gone: the component closes. The protocol connection is
    // still running the operation that failed, so it is kept until the
    // next Open or the component's end instead of being freed now.
    try {
        for (TConnectionClient* client : std::vector<TConnectionClient*>(clients_)) client->ConnectionClosing();
    } catch (...) {
        // Errors of this closing are ignored.
    }
    // Moving the connection to retired_ makes Connected() false while the failing operation still
    // runs on it. Its OnError is cleared so that later errors no longer reach HandleError.
    retired_ = std::move(connection_);
    retired_->OnError = nullptr;
    retired_->Disconnect();
}

TVariant TMyConnection::ExecSQL(std::string_view text) {
    Open();
    connection_->SetReadTimeout(ConnectionTimeout);
    connection_->ExecuteDiscard(text);
    return TVariant::Null();
}

TVariant TMyConnection::ExecSQL(std::string_view text, const std::vector<TVariant>& values) {
    // With no values, the text is sent as it is, with no parameter parsing.
    if (values.empty()) return ExecSQL(text);
    Open();
    const TParsedSql parsed = ParseSqlParams(text);
    std::vector<std::string> distinct;
    TMySQLCommand command(connection_.get());
    command.SetSQL(parsed.Text, parsed.Placeholders);
    command.CommandTimeout = ConnectionTimeout;
    for (const std::string& name : parsed.Names) {
        // Values go by distinct name, compared ASCII case-insensitively. Names :a, :b, :A with
        // values (1, 2) give 1, 2, 1; a third distinct name would get NULL.
        size_t index = 0;
        while (index < distinct.size() && !SameText(distinct[index], name)) ++index;
        if (index == distinct.size()) distinct.push_back(name);
        TDbParam param;
        param.Name = name;
        param.Value = index < values.size() ? values[index] : TVariant::Null();
        command.Params().push_back(std::move(param));
    }
    command.Execute();
    return TVariant::Null();
}

std::string TMyConnection::ServerVersion() const { return connection_ ? connection_->ServerVersion() : std::string(); }

const std::string& TMyConnection::ServerVersionFull() const {
    static const std::string kNone;
    return connection_ ? connection_->ServerVersionFull() : kNone;
}

void TMyConnection::RegisterClient(TConnectionClient* client) {
    for (TConnectionClient* c : clients_)
        if (c == client) return;
    clients_.push_back(client);
}

void TMyConnection::UnregisterClient(TConnectionClient* client) {
    for (size_t i = 0; i < clients_.size(); ++i)
        if (clients_[i] == client) {
            clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

}  // namespace nota
