#include "db/pool_manager.h"

#include <cstdlib>
#include <mutex>

#include "core/exceptions.h"
#include "db/pool_validate_thread.h"

namespace nota {

struct TMyConnectionPoolManager::State {
    std::shared_ptr<TPoolTimings> timings;
    // Held by a take from finding its pool to handing the connection out,
    // and by the validation thread while it removes an empty pool.
    std::mutex poolListLock;
    // Guards the vector itself for the moments it is read or changed, so
    // that a look at the list never waits for a take that is waiting.
    mutable std::mutex listGuard;
    std::vector<std::shared_ptr<TMyLocalConnectionPool>> pools;  // creation order
    bool shutDown = false;                                       // under poolListLock
    // Validation passes and clearing all pools.
    std::mutex validationLock;

    std::vector<std::shared_ptr<TMyLocalConnectionPool>> Snapshot() const {
        std::lock_guard<std::mutex> guard(listGuard);
        return pools;
    }

    void ValidateAll(const std::atomic<bool>& terminated) {
        std::lock_guard<std::mutex> validation(validationLock);
        const auto list = Snapshot();
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (terminated) return;
            (*it)->ValidationPass();
            std::lock_guard<std::mutex> poolList(poolListLock);
            // Takes hold the pool-list lock from finding a pool to handing
            // out its connection, so no take can be reaching for this pool
            // while we look at its counts.
            if (!(*it)->IsUnused()) continue;
            std::lock_guard<std::mutex> guard(listGuard);
            for (auto p = pools.begin(); p != pools.end(); ++p)
                if (*p == *it) {
                    pools.erase(p);
                    break;
                }
        }
        // Removed pools are freed here, with `list`, outside the pool-list lock.
    }
};

TMyConnectionPoolManager::TMyConnectionPoolManager()
    : timings_(std::make_shared<TPoolTimings>()),
      state_(std::make_shared<State>()) {
    state_->timings = timings_;
    std::shared_ptr<State> state = state_;
    thread_ = std::make_unique<TValidateThread>(
        timings_, [state](const std::atomic<bool>& terminated) { state->ValidateAll(terminated); });
}

TMyConnectionPoolManager::~TMyConnectionPoolManager() { Shutdown(); }

std::unique_ptr<TMySQLConnection> TMyConnectionPoolManager::Take(const TMyConnectionParameters& params) {
    std::lock_guard<std::mutex> poolList(state_->poolListLock);
    if (state_->shutDown) throw Exception("The connection pool has been shut down");
    std::shared_ptr<TMyLocalConnectionPool> pool = FindPool(params);
    if (!pool) {
        pool = std::make_shared<TMyLocalConnectionPool>(params, timings_);
        std::lock_guard<std::mutex> guard(state_->listGuard);
        state_->pools.push_back(pool);
    }
    return pool->Take();
}

void TMyConnectionPoolManager::Validate() {
    const std::atomic<bool> never{false};
    state_->ValidateAll(never);
}

void TMyConnectionPoolManager::ClearAll() {
    std::lock_guard<std::mutex> validation(state_->validationLock);
    for (const auto& pool : state_->Snapshot()) {
        pool->InvalidateAll();
        pool->Clear();
    }
}

void TMyConnectionPoolManager::Shutdown() {
    if (thread_) {
        thread_->Stop(timings_->StopWaitMs());
        thread_.reset();
    }
    std::vector<std::shared_ptr<TMyLocalConnectionPool>> pools;
    {
        std::lock_guard<std::mutex> poolList(state_->poolListLock);
        state_->shutDown = true;
        std::lock_guard<std::mutex> guard(state_->listGuard);
        pools.swap(state_->pools);
    }
    for (const auto& pool : pools) pool->Close();
}

std::shared_ptr<TMyLocalConnectionPool> TMyConnectionPoolManager::FindPool(
    const TMyConnectionParameters& params) const {
    std::lock_guard<std::mutex> guard(state_->listGuard);
    for (const auto& pool : state_->pools)
        if (pool->Parameters().Equals(params)) return pool;
    return nullptr;
}

size_t TMyConnectionPoolManager::PoolCount() const {
    std::lock_guard<std::mutex> guard(state_->listGuard);
    return state_->pools.size();
}

void TMyConnectionPoolManager::SetPassInterval(uint32_t ms) {
    timings_->SetPassIntervalMs(ms);
    if (thread_) thread_->Reschedule();
}

TMyConnectionPoolManager& MyConnectionPoolManager() {
    // The manager is never destroyed, only shut down at exit: a connection
    // owned by another static may come back after that, and must find a
    // manager (and its closed pools, which then free it) rather than a dead
    // object. The shutdown stops the validation thread and closes the idle
    // connections while the process can still say goodbye to the server.
    static TMyConnectionPoolManager* const manager = [] {
        auto* m = new TMyConnectionPoolManager;
        std::atexit([] { MyConnectionPoolManager().Shutdown(); });
        return m;
    }();
    return *manager;
}

}  // namespace nota
