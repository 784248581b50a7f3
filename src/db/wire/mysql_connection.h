// One logged-in server connection: connect and disconnect with the
// connection parameters, the server version, and the one place where a
// protocol error (EMySqlException from the protocol state) becomes the
// EMyError callers see. A TMyConnection component holds one while it is
// connected; a pool can hold it between uses, socket open.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "db/wire/connect_params.h"
#include "db/wire/errors.h"
#include "db/wire/server_list.h"
#include "db/wire/session.h"

namespace nota {

class TMyLocalConnectionPool;

class TMySQLConnection {
public:
    TMySQLConnection();
    ~TMySQLConnection();
    TMySQLConnection(const TMySQLConnection&) = delete;
    TMySQLConnection& operator=(const TMySQLConnection&) = delete;

    void SetParams(const TLoginParams& params) { params_ = params; }
    const TLoginParams& Params() const { return params_; }
    // Uses `vio` for the next connect instead of TCP (tests, fuzzing).
    void InstallVio(std::unique_ptr<TMySqlVio> vio) { vio_ = std::move(vio); }

    // Logs in (nothing when connected); raises EMyError, leaving it
    // disconnected. With several servers they are tried in order within the
    // connection time-out, going on after the errors MovesToNextServer names.
    void Connect();
    // The server logged in to.
    const TServerAddress& ServerInUse() const { return serverInUse_; }
    // Run after each login, before it counts as made: an EMyError it raises
    // whose number MovesToNextServer names (say, a cluster node that is not
    // ready) makes the walk go on to the next server.
    std::function<void(TMySQLConnection&)> AfterLogin;
    // COM_QUIT and the socket closed; never raises.
    void Disconnect();
    bool IsConnected() const { return session_ != nullptr; }

    // Cleared when an error shows the link is broken.
    bool IsValid() const { return valid_; }
    uint32_t ConnectTick() const { return connectTick_; }
    // COM_PING twice; the answer is stored as the validity. A failed ping
    // is the answer "no", not an error: nothing is raised or reported.
    [[nodiscard]] bool CheckValid();

    // The server version from the greeting ("5.5.5-10.11.6-MariaDB...") and
    // its three numbers.
    const std::string& ServerVersionFull() const { return serverVersion_; }
    std::string ServerVersion() const;
    int ServerMajor() const { return major_; }
    int ServerMinor() const { return minor_; }
    int ServerRelease() const { return release_; }

    // Read timeout of the following commands, in seconds (0 = none).
    void SetReadTimeout(int seconds);
    void SelectDatabase(std::string_view database);
    void Ping();
    // Runs a statement and drops whatever it returns (every result); an
    // error in any of them raises.
    void ExecuteDiscard(std::string_view statement);

    // The protocol state while connected (nullptr otherwise).
    TMySqlSession* Session() const { return session_.get(); }
    // Runs `op` on the protocol state and returns what it returns; a
    // protocol error it raises leaves as EMyError (see RaiseError). Without
    // a protocol state it raises 2006 "MySQL server has gone away" and `op`
    // does not run.
    template <typename Op>
    decltype(auto) Run(Op&& op) {
        if (!session_) RaiseLinkGone();
        try {
            return op(*session_);
        } catch (const EMySqlException& e) {
            RaiseError(e.ErrorCode(), e.Message());
        }
    }
    // Raises 2006 "MySQL server has gone away" as EMyError, the way Run
    // does: for a link that is not there or a result that cannot be read.
    [[noreturn]] void RaiseLinkGone();

    // Called before an error is raised; setting `fail` false turns it into a
    // silent EAbort. The owning component uses it to close itself when the
    // link broke.
    std::function<void(const EMyError& error, bool& fail)> OnError;
    // Called when an error marks the link as broken.
    std::function<void()> OnLinkBroken;

    // Kept for the connection pool: the pool that handed this connection out
    // (empty while it rests in the pool, and for a connection of no pool),
    // and the pool's invalidate counter when it was last handed out or
    // checked.
    std::shared_ptr<TMyLocalConnectionPool> Pool;
    uint64_t PoolStamp = 0;

    // Whether the server logged in to is a node of a synchronous cluster
    // (asked only with ClusterSyncWait at 0 or above).
    bool OnClusterNode() const { return clusterNode_; }

private:
    void ParseServerVersion();
    void PrepareClusterSession();
    // The first column of the first row of `statement`'s result (empty
    // without rows); the other rows are read and dropped.
    std::string FirstValue(std::string_view statement);
    void ConnectTo(const TServerAddress& server, int timeout, const std::string& publicKey, bool boundedConnect);
    // The error a protocol operation failed with, raised as EMyError: the
    // cluster node's refusal read as a lost link, the validity cleared and
    // OnLinkBroken called for a broken link, then OnError, which may turn it
    // into a silent EAbort.
    [[noreturn]] void RaiseError(int code, const std::string& text);

    TLoginParams params_;
    std::unique_ptr<TMySqlSession> session_;
    std::unique_ptr<TMySqlVio> vio_;
    std::string serverVersion_;
    int major_ = 0, minor_ = 0, release_ = 0;
    TServerAddress serverInUse_;
    bool valid_ = false;
    bool clusterNode_ = false;
    uint32_t connectTick_ = 0;
};

}  // namespace nota
