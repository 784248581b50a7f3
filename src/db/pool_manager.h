// The process-wide keeper of connection pools.
//
// A take finds the first pool whose parameter set equals the request (or
// appends a new one) and runs the pool's take while still holding the
// pool-list lock, so takes are served one at a time and a take waiting for
// a free slot holds up takes on other pools too. Returns go straight to the
// connection's own pool and need no manager lock.
//
// A validation thread runs a pass over every pool, newest first, every 30
// seconds (less the length of the previous pass) and drops pools that have
// nothing out and nothing resting. Lock order: the pool-list lock before any
// pool lock; the validation lock (passes and clearing all pools) is held
// alone, and the validation thread takes the pool-list lock under it only to
// remove an empty pool.
#pragma once

#include <memory>
#include <vector>

#include "db/pool.h"
#include "db/pool_parameters.h"
#include "db/pool_timings.h"

namespace nota {

class TValidateThread;

class TMyConnectionPoolManager {
public:
    // Starts the validation thread.
    TMyConnectionPoolManager();
    // Shutdown(), then the locks and pools go.
    ~TMyConnectionPoolManager();
    TMyConnectionPoolManager(const TMyConnectionPoolManager&) = delete;
    TMyConnectionPoolManager& operator=(const TMyConnectionPoolManager&) = delete;

    // A logged-in connection for `params`, marked with its pool.
    [[nodiscard]] std::unique_ptr<TMySQLConnection> Take(const TMyConnectionParameters& params);
    // Back to the pool that handed it out (see ReturnToPool).
    static void Return(std::unique_ptr<TMySQLConnection> connection) { ReturnToPool(std::move(connection)); }

    // One round of validation passes over every pool, as the thread runs it.
    void Validate();
    // Every pool drops all its connections: idle ones now, those out when
    // they come back.
    void ClearAll();

    // Stops the validation thread (waiting for it up to the stop wait) and
    // closes every pool: idle connections are freed now, connections still
    // out are freed when they come back. Further takes fail.
    void Shutdown();

    // The pool a take with `params` would use, or null.
    std::shared_ptr<TMyLocalConnectionPool> FindPool(const TMyConnectionParameters& params) const;
    size_t PoolCount() const;

    // The clock, waits and pass interval; changes apply at once.
    TPoolTimings& Timings() { return *timings_; }
    void SetPassInterval(uint32_t ms);

    // Shared with the validation thread, which may outlive a manager whose
    // shutdown could not wait for it.
    struct State;

private:
    std::shared_ptr<TPoolTimings> timings_;
    std::shared_ptr<State> state_;
    std::unique_ptr<TValidateThread> thread_;
};

// The manager of the process, created on first use, shut down at exit and
// never destroyed (a connection released after the shutdown still finds it).
TMyConnectionPoolManager& MyConnectionPoolManager();

}  // namespace nota
