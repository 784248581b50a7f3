/*
 * Keeps a bounded set of logged-in connections for one parameter set. Take claims a unit of the
 * taken count, then reuses the head of the idle ring if it is still fit or logs in a new
 * connection. Return puts a connection at the tail or frees it, and releases the unit either way.
 * Each connection carries a PoolStamp that is compared with the invalidate and clear counters, so
 * Invalidate and InvalidateAll retire connections lazily: the check happens when a connection is
 * next taken, returned or passed over by ValidationPass. ValidationPass borrows resting slots
 * through BorrowHead, so each counts as taken while it is out of the ring.
 */
#include "db/pool.h"

#include <chrono>

#include "core/exceptions.h"

namespace nota {

TMyLocalConnectionPool::TMyLocalConnectionPool(const TMyConnectionParameters& params,
                                               std::shared_ptr<const TPoolTimings> timings)
    : params_(params),
      timings_(std::move(timings)) {
    // A MaxPoolSize of zero or less gives an empty ring, so Take fails with kMaxConnectionsReached
    // and PushTail refuses every connection.
    ring_.resize(params_.Pooling.MaxPoolSize > 0 ? static_cast<size_t>(params_.Pooling.MaxPoolSize) : 0);
}

TMyLocalConnectionPool::~TMyLocalConnectionPool() { Clear(); }

// The handlers and the pool reference are dropped before Disconnect, so the disconnect cannot call
// back into a pool. Exceptions are swallowed because Free is noexcept and is called on cleanup
// paths.
void TMyLocalConnectionPool::Free(std::unique_ptr<TMySQLConnection>& c) noexcept {
    if (!c) return;
    try {
        c->OnLinkBroken = nullptr;
        c->OnError = nullptr;
        c->Pool.reset();
        c->Disconnect();
    } catch (...) {
        // Errors while freeing a connection are of no interest to anyone.
    }
    c.reset();
}

bool TMyLocalConnectionPool::LifetimeAllows(const TMySQLConnection& c) const {
    if (params_.Pooling.ConnectionLifetime == 0) return true;
    // Zero lifetime means there is no limit. The unsigned 32-bit subtraction survives a wrap of
    // the tick counter: a connect at 0xFFFFFFF0 and a Now of 0x10 give an age of 32. An age equal
    // to the lifetime is still allowed.
    const uint32_t age = timings_->Now() - c.ConnectTick();
    return static_cast<int64_t>(age) <= static_cast<int64_t>(params_.Pooling.ConnectionLifetime);
}

bool TMyLocalConnectionPool::CheckValid(TMySQLConnection& c) {
    // Read the counter first: a link that breaks while we ping must still
    // count against this connection.
    const uint64_t stamp = invalidate_.load();
    // A ping to a server that stopped answering must not hang for ever, so it
    // runs under the connect time-out; the user's own setting comes back after.
    const int saved = c.Session() ? c.Session()->ReadTimeout : 0;
    c.SetReadTimeout(params_.Login.ConnectionTimeout);
    const bool ok = c.CheckValid();
    c.SetReadTimeout(saved);
    // The stamp is updated even when the ping failed; every caller frees a connection that fails.
    c.PoolStamp = stamp;
    return ok;
}

void TMyLocalConnectionPool::ReleaseSlot() {
    std::lock_guard<std::mutex> taken(takenLock_);
    // Each call pairs with an increment in Take or BorrowHead. Setting the event without checking
    // is harmless, because Take checks the count again under takenLock_.
    --taken_;
    notBusy_.Set();
}

std::unique_ptr<TMySQLConnection> TMyLocalConnectionPool::Take() {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so repeated waits share one budget: with a 1000 ms limit, a wait
    // that lost the slot after 400 ms is followed by a wait of 600 ms.
    const Clock::time_point t0 = Clock::now();
    const uint32_t limit = timings_->TakeWaitMs();
    {
        std::lock_guard<std::mutex> get(getLock_);
        for (;;) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
            const uint32_t left = spent >= limit ? 0 : limit - static_cast<uint32_t>(spent);
            if (!notBusy_.WaitFor(left)) throw Exception(kMaxConnectionsReached);
            std::lock_guard<std::mutex> taken(takenLock_);
            // The event starts out set, so with MaxPoolSize of zero or less the wait succeeds and
            // the failure comes here.
            if (params_.Pooling.MaxPoolSize <= 0) throw Exception(kMaxConnectionsReached);
            if (taken_ < params_.Pooling.MaxPoolSize) {
                ++taken_;
                // The last free unit clears the event, so the next Take blocks in WaitFor until a
                // ReleaseSlot.
                if (taken_ >= params_.Pooling.MaxPoolSize) notBusy_.Reset();
                break;
            }
            // The event was set but the slot went to a validation pass that
            // borrows connections for a moment: wait again for what is left
            // of the time instead of failing at once.
            notBusy_.Reset();
            // Zero time left means even a zero-length wait found no slot, so the budget is spent.
            if (left == 0) throw Exception(kMaxConnectionsReached);
        }
    }

    std::unique_ptr<TMySQLConnection> c;
    {
        std::lock_guard<std::mutex> idle(idleLock_);
        if (idle_ > 0) {
            // Return pushes at the tail, so the head holds the connection that has rested longest.
            c = std::move(ring_[head_].connection);
            head_ = (head_ + 1) % ring_.size();
            --idle_;
        }
    }
    // A stamp older than the clear counter is dropped without a ping. With Validate on, or a stamp
    // older than the invalidate counter, the connection is pinged and dropped if the ping fails.
    // The taken unit is kept for the new login.
    if (c && (c->PoolStamp < clear_.load() ||
              ((params_.Pooling.Validate || c->PoolStamp < invalidate_.load()) && !CheckValid(*c))))
        Free(c);  // the slot stays taken for the new login below

    if (!c) {
        // A failed login gives its unit back before the error is rethrown; otherwise the taken
        // count would never drop again.
        try {
            c = std::make_unique<TMySQLConnection>();
            c->SetParams(params_.Login);
            c->Connect();
        } catch (...) {
            c.reset();
            ReleaseSlot();
            throw;
        }
    }
    // shared_from_this requires this pool to be owned by a std::shared_ptr.
    c->Pool = shared_from_this();
    // A fresh stamp marks the connection as checked against every broken link up to now.
    c->PoolStamp = invalidate_.load();
    // The lambda captures a raw this. Return, Free and ReturnToPool clear OnLinkBroken before the
    // connection leaves the pool's hands.
    c->OnLinkBroken = [this] { Invalidate(); };
    return c;
}

void TMyLocalConnectionPool::Return(std::unique_ptr<TMySQLConnection> c) {
    if (!c) return;
    c->OnLinkBroken = nullptr;
    c->OnError = nullptr;
    // A connection moved to another database, or left in the middle of a
    // result, would surprise the next component that takes it; such a one
    // is closed rather than kept.
    const bool sameState = c->IsConnected() && c->Params().Database == params_.Login.Database &&
                           c->Session()->ResultState == TMySqlSession::kReady;
    // The cheap tests come first, and a ping happens only when the stamp predates a broken link.
    // With clear_ = 5, a connection stamped 4 is dropped without a ping.
    const bool keep = sameState && LifetimeAllows(*c) && c->IsValid() && c->PoolStamp >= clear_.load() &&
                      (c->PoolStamp >= invalidate_.load() || CheckValid(*c));
    c->Pool.reset();
    if (keep) {
        Slot slot;
        {
            std::lock_guard<std::mutex> version(versionLock_);
            // Versions rise with each return. ValidationPass compares them with its history
            // snapshots to tell how long a slot has rested.
            slot.version = ++version_;
        }
        slot.connection = std::move(c);
        if (!PushTail(slot)) Free(slot.connection);
    } else {
        Free(c);
    }
    // The unit is released after the push, so a Take woken by it can find the connection in the
    // ring.
    ReleaseSlot();
}

bool TMyLocalConnectionPool::PushTail(Slot& slot) {
    std::lock_guard<std::mutex> idle(idleLock_);
    if (closed_ || ring_.empty() || static_cast<size_t>(idle_) >= ring_.size()) return false;
    ring_[tail_] = std::move(slot);
    tail_ = (tail_ + 1) % ring_.size();
    ++idle_;
    return true;
}

bool TMyLocalConnectionPool::BorrowHead(Slot& slot) {
    {
        std::lock_guard<std::mutex> taken(takenLock_);
        // The borrowed slot counts as taken, so a Take waits instead of logging in past
        // MaxPoolSize while the pass holds a connection out of the ring.
        ++taken_;
        if (taken_ >= params_.Pooling.MaxPoolSize) notBusy_.Reset();
    }
    {
        std::lock_guard<std::mutex> idle(idleLock_);
        if (idle_ > 0) {
            slot = std::move(ring_[head_]);
            head_ = (head_ + 1) % ring_.size();
            --idle_;
            return true;
        }
    }
    // With an empty ring, the unit counted above is given back.
    ReleaseSlot();
    return false;
}

void TMyLocalConnectionPool::Invalidate() { invalidate_.fetch_add(1); }

// clear_ becomes the new invalidate value. Every existing stamp is at most the old value and so
// falls below clear_, while later logins are stamped with the new value. For example, invalidate 3
// becomes 4 and clear_ becomes 4: connections stamped 3 are dropped and new ones survive.
void TMyLocalConnectionPool::InvalidateAll() { clear_.store(invalidate_.fetch_add(1) + 1); }

void TMyLocalConnectionPool::Clear() {
    std::vector<std::unique_ptr<TMySQLConnection>> doomed;
    {
        std::lock_guard<std::mutex> idle(idleLock_);
        // Connections are moved out under the lock and disconnected after it is released, so no
        // disconnect runs while idleLock_ is held.
        for (; idle_ > 0; --idle_) {
            doomed.push_back(std::move(ring_[head_].connection));
            head_ = (head_ + 1) % ring_.size();
        }
    }
    for (auto& c : doomed) Free(c);
}

void TMyLocalConnectionPool::Close() {
    {
        std::lock_guard<std::mutex> idle(idleLock_);
        // closed_ is set under idleLock_ so that a concurrent PushTail sees it, and Clear then
        // empties the ring.
        closed_ = true;
    }
    Clear();
}

void TMyLocalConnectionPool::ValidationPass() {
    // s1 is the version at the previous pass and s8 the version eight passes ago. A slot version
    // above s1 was returned since the last pass, and one at or below s8 has rested through eight
    // passes.
    const uint64_t s1 = history_.front();
    const uint64_t s8 = history_.back();
    for (size_t i = history_.size() - 1; i > 0; --i) history_[i] = history_[i - 1];
    {
        std::lock_guard<std::mutex> version(versionLock_);
        history_.front() = version_;
    }

    const int resting = IdleCount();
    // The shrink uses the surplus measured on the previous pass, at about an eighth rounded up: 10
    // gives 2, 2 gives 1, 1 gives 0. A negative surplus gives zero or less, and no shrinking.
    const int toShrink = (doomed_ + 6) / 8;
    doomed_ = resting - params_.Pooling.MinPoolSize - toShrink;

    int removed = 0;
    // Only the connections resting at the start are visited, so kept ones pushed back to the tail
    // are not checked twice.
    for (int i = 0; i < resting; ++i) {
        Slot slot;
        if (!BorrowHead(slot)) break;
        TMySQLConnection& c = *slot.connection;
        const bool keep = slot.version > s8 && LifetimeAllows(c) && c.PoolStamp >= clear_.load() &&
                          ((slot.version > s1 && c.PoolStamp >= invalidate_.load()) || CheckValid(c));
        // PushTail fails when the pool is closed or a Return filled the ring meanwhile. Only
        // connections that failed the checks count toward removed.
        if (!keep || !PushTail(slot)) {
            Free(slot.connection);
            if (!keep) ++removed;
        }
        ReleaseSlot();
    }
    // Removal starts from the head, the longest resting connections. Connections already removed
    // by the checks count toward the shrink.
    for (; removed < toShrink; ++removed) {
        Slot slot;
        if (!BorrowHead(slot)) break;
        Free(slot.connection);
        ReleaseSlot();
    }
}

int TMyLocalConnectionPool::IdleCount() const {
    std::lock_guard<std::mutex> idle(idleLock_);
    return idle_;
}

int TMyLocalConnectionPool::TakenCount() const {
    std::lock_guard<std::mutex> taken(takenLock_);
    return taken_;
}

bool TMyLocalConnectionPool::IsUnused() const { return TakenCount() + IdleCount() == 0; }

// A connection without a pool is disconnected here and destroyed when the parameter goes out of
// scope.
void ReturnToPool(std::unique_ptr<TMySQLConnection> connection) {
    if (!connection) return;
    if (std::shared_ptr<TMyLocalConnectionPool> pool = connection->Pool) {
        pool->Return(std::move(connection));
        return;
    }
    connection->OnLinkBroken = nullptr;
    connection->OnError = nullptr;
    connection->Disconnect();
}

}  // namespace nota
