// The connection component the data module configures and opens: published
// properties, Open and Close, ExecSQL, the error event and the list of
// datasets that work on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/component.h"
#include "core/text.h"
#include "db/pool_parameters.h"
#include "db/wire/errors.h"
#include "db/wire/variant.h"

namespace nota {
class TMySQLConnection;
class TMySqlVio;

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
    // See TLoginParams::ClusterSyncWait (-1: the session is left alone).
    int ClusterSyncWait = -1;
};

// The encrypted link (Protocol mpSSL) and the server's key for
// caching_sha2_password on a plain one; see TLoginParams.
struct TMySSLOptions {
    std::string CA;                 // trusted authorities; the system's store when empty
    bool VerifyServerCert = false;  // check the certificate against CA
    bool VerifyHost = false;        // and its name against the server's name
    std::string ServerPublicKeyFile;
};

enum class TMyIsolationLevel { ilReadCommitted, ilReadUnCommitted, ilRepeatableRead, ilIsolated };

// Something that works on a connection (a dataset): told when the connection
// opens, closed before the connection closes, and told when the connection
// object goes away so that it never keeps a pointer to a freed connection.
class TConnectionClient {
public:
    virtual ~TConnectionClient() = default;
    virtual void ConnectionOpened() {}
    virtual void ConnectionClosing() = 0;
    virtual void ConnectionDestroyed() {}
};

// Texts (server, user, password, database, statements) are CP1252 bytes.
class TMyConnection : public TComponentBase {
public:
    explicit TMyConnection(TComponentBase* owner = nullptr);
    ~TMyConnection() override;
    TMyConnection(const TMyConnection&) = delete;
    TMyConnection& operator=(const TMyConnection&) = delete;

    // Changing the server, user, password or port closes an open connection.
    const AnsiString& Server() const { return login_.Server; }
    void SetServer(const AnsiString& v);
    int Port() const { return login_.Port; }
    void SetPort(int v);
    const AnsiString& Username() const { return login_.Username; }
    void SetUsername(const AnsiString& v);
    const AnsiString& Password() const { return login_.Password; }
    void SetPassword(const AnsiString& v);
    // Changing the database while connected sends COM_INIT_DB at once; the
    // new name is kept even when the server refuses it.
    const AnsiString& Database() const { return login_.Database; }
    void SetDatabase(const AnsiString& v);

    int ConnectionTimeout = 15;  // seconds; also ExecSQL's command time-out
    bool Pooling = false;
    TPoolingOptions PoolingOptions;
    bool LoginPrompt = true;  // no login dialog exists: never shown
    TMyConnectionOptions Options;
    TMySSLOptions SSLOptions;
    TMyIsolationLevel IsolationLevel = TMyIsolationLevel::ilReadCommitted;

    // Raised errors pass here first; setting `fail` false makes them a silent EAbort.
    std::function<void(TMyConnection& sender, const EMyError& error, bool& fail)> OnError;

    void Open();
    void Close();
    bool Connected() const;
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
    uint64_t StatementCount() const;

    // The server logged in to, as it is named in Server ("db2", or
    // "db2:3307" for a port other than Port); Server when not connected.
    std::string ServerInUse() const;

    // The protocol connection while connected.
    TMySQLConnection* ProtocolConnection() const { return connection_.get(); }
    std::string ServerVersion() const;
    const std::string& ServerVersionFull() const;
    int ServerMajor() const;
    int ServerMinor() const;
    int ServerRelease() const;

    void RegisterClient(TConnectionClient* client);
    void UnregisterClient(TConnectionClient* client);

    // Uses `vio` for the next login instead of TCP (tests).
    void InstallVio(std::unique_ptr<TMySqlVio> vio);

    // The login and pooling parameters as the properties stand now: what a
    // pool is looked up by.
    TMyConnectionParameters PoolParameters() const;

private:
    // Where a logged-in protocol connection comes from and where it goes
    // back: with Pooling on the process-wide pool serves and takes it back
    // with its socket open; otherwise each Open logs in anew and Close logs
    // out.
    std::unique_ptr<TMySQLConnection> TakeProtocolConnection();
    void ReleaseProtocolConnection(std::unique_ptr<TMySQLConnection> connection);
    void HandleError(const EMyError& error, bool& fail);

    // Server, port, user, password and database; the rest of a login's
    // parameters come from the published properties when it is made.
    TLoginParams login_;
    std::unique_ptr<TMySQLConnection> connection_;
    // A protocol connection whose link broke while one of its own operations
    // was running: kept alive until that operation has unwound.
    std::unique_ptr<TMySQLConnection> retired_;
    std::unique_ptr<TMySqlVio> nextVio_;
    std::vector<TConnectionClient*> clients_;
};

}  // namespace nota
