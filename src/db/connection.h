// The connection component the data module configures and opens: published
// properties, Open and Close, ExecSQL, the error event and the list of
// datasets that work on it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/wire/mysql_connection.h"
#include "db/wire/variant.h"

namespace nota {

class TMyConnection;

struct TPoolingOptions {
    int MaxPoolSize = 100;
    int MinPoolSize = 0;
    int ConnectionLifetime = 0;  // milliseconds, 0 = unlimited
    bool Validate = false;
};

struct TMyConnectionOptions {
    bool Direct = true;
    bool Compress = false;
    bool UseUnicode = false;
    std::string Charset;
    TMyProtocol Protocol = TMyProtocol::mpDefault;
    bool Embedded = false;
    bool KeepDesignConnected = true;
    bool OptimizedBigInt = false;
    bool DisconnectedMode = false;
    bool LocalFailover = false;
};

enum class TMyIsolationLevel { ilReadCommitted, ilReadUnCommitted, ilRepeatableRead, ilIsolated };

// Something that works on a connection (a dataset): told when the connection
// opens, closed before the connection closes, and told when the connection
// object goes away so that it never keeps a pointer to a freed connection.
class TMyConnectionClient {
public:
    virtual ~TMyConnectionClient() = default;
    virtual void ConnectionOpened() {}
    virtual void ConnectionClosing() = 0;
    virtual void ConnectionDestroyed() {}
};

class TMyConnection {
public:
    TMyConnection();
    ~TMyConnection();
    TMyConnection(const TMyConnection&) = delete;
    TMyConnection& operator=(const TMyConnection&) = delete;

    // Changing the server, user, password or port closes an open connection.
    const std::string& Server() const { return server_; }
    void SetServer(const std::string& v);
    int Port() const { return port_; }
    void SetPort(int v);
    const std::string& Username() const { return username_; }
    void SetUsername(const std::string& v);
    const std::string& Password() const { return password_; }
    void SetPassword(const std::string& v);
    // Changing the database while connected sends COM_INIT_DB at once; the
    // new name is kept even when the server refuses it.
    const std::string& Database() const { return database_; }
    void SetDatabase(const std::string& v);

    int ConnectionTimeout = 15;  // seconds; also ExecSQL's command time-out
    bool Pooling = false;
    TPoolingOptions PoolingOptions;
    bool LoginPrompt = true;  // no login dialog exists: never shown
    TMyConnectionOptions Options;
    TMyIsolationLevel IsolationLevel = TMyIsolationLevel::ilReadCommitted;

    // Raised errors pass here first; setting `fail` false makes them a silent EAbort.
    std::function<void(TMyConnection& sender, const EMyError& error, bool& fail)> OnError;

    void Open();
    void Close();
    bool Connected() const { return connection_ != nullptr; }
    void SetConnected(bool connected) { connected ? Open() : Close(); }

    // Runs one statement on this connection (connecting first when needed)
    // and drops what it returns. Always returns Null.
    TVariant ExecSQL(std::string_view text);
    // With values for the statement's parameters (":name"), given in the
    // order the names first appear; names beyond the values are NULL. A name
    // used twice gets its value at every place.
    TVariant ExecSQL(std::string_view text, const std::vector<TVariant>& values);

    // Statements sent over the current protocol connection (0 when not
    // connected); with pooling it counts from the connection's first login.
    uint64_t StatementCount() const {
        return connection_ && connection_->Session() ? connection_->Session()->QueryCount : 0;
    }

    // The protocol connection while connected.
    TMySQLConnection* ProtocolConnection() const { return connection_.get(); }
    std::string ServerVersion() const;
    const std::string& ServerVersionFull() const;
    int ServerMajor() const { return connection_ ? connection_->ServerMajor() : 0; }
    int ServerMinor() const { return connection_ ? connection_->ServerMinor() : 0; }
    int ServerRelease() const { return connection_ ? connection_->ServerRelease() : 0; }

    void RegisterClient(TMyConnectionClient* client);
    void UnregisterClient(TMyConnectionClient* client);

    // Uses `vio` for the next login instead of TCP (tests).
    void InstallVio(std::unique_ptr<TMySqlVio> vio) { nextVio_ = std::move(vio); }

private:
    TMyConnectParams MakeParams() const;
    // Where a logged-in protocol connection comes from and where it goes
    // back: with Pooling on the process-wide pool serves and takes it back
    // with its socket open; otherwise each Open logs in anew and Close logs
    // out.
    std::unique_ptr<TMySQLConnection> TakeProtocolConnection();
    void ReleaseProtocolConnection(std::unique_ptr<TMySQLConnection> connection);
    void HandleError(const EMyError& error, bool& fail);

    std::string server_;
    int port_ = 3306;
    std::string username_;
    std::string password_;
    std::string database_;
    std::unique_ptr<TMySQLConnection> connection_;
    // A protocol connection whose link broke while one of its own operations
    // was running: kept alive until that operation has unwound.
    std::unique_ptr<TMySQLConnection> retired_;
    std::unique_ptr<TMySqlVio> nextVio_;
    std::vector<TMyConnectionClient*> clients_;
};

}  // namespace nota
