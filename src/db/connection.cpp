#include "db/connection.h"

#include "core/text.h"
#include "db/wire/command.h"
#include "db/param_lexer.h"
#include "db/pool_manager.h"
#include "db/pool_parameters.h"

namespace nota {

TMyConnection::TMyConnection() = default;

TMyConnection::~TMyConnection() {
    try {
        Close();
        if (retired_) ReleaseProtocolConnection(std::move(retired_));
    } catch (...) {
        // Destruction goes on.
    }
    const std::vector<TMyConnectionClient*> clients = std::move(clients_);
    for (TMyConnectionClient* client : clients) client->ConnectionDestroyed();
}

void TMyConnection::SetServer(const std::string& v) {
    if (v == server_) return;
    Close();
    server_ = v;
}

void TMyConnection::SetPort(int v) {
    if (v == port_) return;
    Close();
    port_ = v;
}

void TMyConnection::SetUsername(const std::string& v) {
    if (v == username_) return;
    Close();
    username_ = v;
}

void TMyConnection::SetPassword(const std::string& v) {
    if (v == password_) return;
    Close();
    password_ = v;
}

void TMyConnection::SetDatabase(const std::string& v) {
    if (v == database_) return;
    database_ = v;
    if (connection_) connection_->SelectDatabase(v);
}

TMyConnectParams TMyConnection::MakeParams() const {
    // The login parameters are the pool's parameter set without the pool's own settings.
    return PoolParametersOf(*this).ConnectParams();
}

std::unique_ptr<TMySQLConnection> TMyConnection::TakeProtocolConnection() {
    // A transport installed for one login (tests) gets a connection of its own.
    if (Pooling && !nextVio_) return MyConnectionPoolManager().Take(PoolParametersOf(*this));
    auto c = std::make_unique<TMySQLConnection>();
    c->SetParams(MakeParams());
    if (nextVio_) c->InstallVio(std::move(nextVio_));
    c->Connect();
    return c;
}

void TMyConnection::ReleaseProtocolConnection(std::unique_ptr<TMySQLConnection> connection) {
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
    if (retired_) ReleaseProtocolConnection(std::move(retired_));
    // LoginPrompt: no login dialog is registered, so the configured user
    // name and password are used as they are.
    std::unique_ptr<TMySQLConnection> c = TakeProtocolConnection();
    c->OnError = [this](const EMyError& e, bool& fail) { HandleError(e, fail); };
    connection_ = std::move(c);
    for (TMyConnectionClient* client : std::vector<TMyConnectionClient*>(clients_)) client->ConnectionOpened();
}

void TMyConnection::Close() {
    if (!connection_) return;
    for (TMyConnectionClient* client : std::vector<TMyConnectionClient*>(clients_)) client->ConnectionClosing();
    std::unique_ptr<TMySQLConnection> c = std::move(connection_);
    if (c) ReleaseProtocolConnection(std::move(c));
}

void TMyConnection::HandleError(const EMyError& error, bool& fail) {
    if (OnError) OnError(*this, error, fail);
    if (!error.IsBrokenLink() || !connection_) return;
    // The link is gone: the component closes. The protocol connection is
    // still running the operation that failed, so it is kept until the
    // next Open or the component's end instead of being freed now.
    try {
        for (TMyConnectionClient* client : std::vector<TMyConnectionClient*>(clients_)) client->ConnectionClosing();
    } catch (...) {
        // Errors of this closing are ignored.
    }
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
    if (values.empty()) return ExecSQL(text);
    Open();
    const TParsedSql parsed = ParseSqlParams(text);
    std::vector<std::string> distinct;
    TMySQLCommand command(connection_.get());
    command.SetSQL(parsed.Text, parsed.Placeholders);
    command.CommandTimeout = ConnectionTimeout;
    for (const std::string& name : parsed.Names) {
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

void TMyConnection::RegisterClient(TMyConnectionClient* client) {
    for (TMyConnectionClient* c : clients_)
        if (c == client) return;
    clients_.push_back(client);
}

void TMyConnection::UnregisterClient(TMyConnectionClient* client) {
    for (size_t i = 0; i < clients_.size(); ++i)
        if (clients_[i] == client) {
            clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

}  // namespace nota
