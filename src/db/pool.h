// One pool of logged-in protocol connections, for one parameter set.
//
// Idle connections rest in a ring of MaxPoolSize slots, oldest at the head;
// each slot remembers the version number its connection was returned with,
// so the validation passes can tell how long it has rested. The taken count
// says how many connections are out (handed out, or borrowed for a moment by
// a validation pass); when it reaches MaxPoolSize the not-busy event is
// cleared and takes wait for a return.
//
// Two counters retire connections without touching them: a broken link
// anywhere in the pool advances the invalidate counter, so every connection
// stamped before it is pinged before further use; the clear counter moves up
// to the invalidate counter when every existing connection is to be dropped.
//
// Locks: get (one take at a time gets past the wait), taken (the taken count
// and the not-busy event), idle (the ring), version (the version counter).
// Get comes before taken; idle is taken alone or after those two; version
// alone.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "db/wire/mysql_connection.h"
#include "db/pool_event.h"
#include "db/pool_parameters.h"
#include "db/pool_timings.h"

namespace nota {

// The text of the failure when no slot frees up in time.
inline constexpr const char* kMaxConnectionsReached = "Maximum connections reached in pool";

class TMyLocalConnectionPool : public std::enable_shared_from_this<TMyLocalConnectionPool> {
public:
    TMyLocalConnectionPool(const TMyConnectionParameters& params, std::shared_ptr<const TPoolTimings> timings);
    ~TMyLocalConnectionPool();
    TMyLocalConnectionPool(const TMyLocalConnectionPool&) = delete;
    TMyLocalConnectionPool& operator=(const TMyLocalConnectionPool&) = delete;

    const TMyConnectionParameters& Parameters() const { return params_; }

    // Waits for a free slot (at most the take wait, else a plain Exception
    // "Maximum connections reached in pool"), then hands out the longest
    // resting connection if it is still usable, or logs in a new one. A
    // failed login gives the slot back and raises the login error. The
    // connection comes out marked with this pool.
    [[nodiscard]] std::unique_ptr<TMySQLConnection> Take();
    // Puts a connection this pool handed out back into the ring when it is
    // still fit for reuse, or frees it; either way its slot is free again.
    void Return(std::unique_ptr<TMySQLConnection> connection);

    // A link broke: every connection stamped before now is checked before
    // it is used again.
    void Invalidate();
    // Every connection that exists now is dropped instead of reused.
    void InvalidateAll();
    // Closes and frees every idle connection.
    void Clear();
    // From now on nothing rests here: idle connections are freed and so is
    // every connection that comes back (process shutdown).
    void Close();

    // One validation pass: ages the version history, closes connections
    // that rested through eight passes, outlived their lifetime or fail a
    // ping (pinging only those that rested through a pass or predate a
    // broken link), and shrinks the idle surplus above MinPoolSize by about
    // an eighth. Only the validation thread (or a test standing in for it)
    // runs passes, one at a time.
    void ValidationPass();

    int IdleCount() const;
    int TakenCount() const;
    // No connection out and none resting: the pool can go.
    bool IsUnused() const;
    uint64_t InvalidateCounter() const { return invalidate_.load(); }

private:
    struct Slot {
        std::unique_ptr<TMySQLConnection> connection;
        uint64_t version = 0;
    };

    bool LifetimeAllows(const TMySQLConnection& c) const;
    // COM_PING twice; restamps the connection with the invalidate counter.
    [[nodiscard]] bool CheckValid(TMySQLConnection& c);
    // Releases one unit of the taken count and wakes a waiting take.
    void ReleaseSlot();
    // Takes the head of the ring as a validation pass does: it counts as
    // taken while it is out of the ring.
    [[nodiscard]] bool BorrowHead(Slot& slot);
    // Puts a slot at the tail; false when the pool is closed or the ring is
    // full, and the caller frees the connection.
    [[nodiscard]] bool PushTail(Slot& slot);
    static void Free(std::unique_ptr<TMySQLConnection>& c) noexcept;

    const TMyConnectionParameters params_;
    const std::shared_ptr<const TPoolTimings> timings_;

    std::mutex getLock_;
    mutable std::mutex takenLock_;
    mutable std::mutex idleLock_;
    std::mutex versionLock_;

    // Guarded by takenLock_ (the event is set and cleared under it too, so a
    // take never misses a return).
    int taken_ = 0;
    TManualResetEvent notBusy_{true};

    // Guarded by idleLock_.
    std::vector<Slot> ring_;
    size_t head_ = 0;
    size_t tail_ = 0;
    int idle_ = 0;
    bool closed_ = false;

    // Guarded by versionLock_.
    uint64_t version_ = 0;

    std::atomic<uint64_t> invalidate_{0};
    std::atomic<uint64_t> clear_{0};

    // Touched by validation passes only.
    std::array<uint64_t, 8> history_{};  // version snapshots, newest first
    int doomed_ = 0;
};

// Gives a protocol connection back to the pool that handed it out; one that
// came from no pool is disconnected and freed.
void ReturnToPool(std::unique_ptr<TMySQLConnection> connection);

}  // namespace nota
