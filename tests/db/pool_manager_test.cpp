// The pool manager on its own (a private one, not the process-wide one):
// the order of the ring, validation passes and the shrinking of the idle
// surplus, what makes a take or a return ping, clearing, the validation
// thread and shutdown. Against the private MariaDB.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "pool_test_support.h"

namespace nota::test {
namespace {

using test::KillThread;
using test::ServerHasThread;
using test::ThreadIdOf;

class PoolManagerTest : public test::PoolServerTest {
protected:
    void SetUp() override {
        PoolServerTest::SetUp();
        // Passes run only when a test asks for them.
        manager.SetPassInterval(3600 * 1000);
        params = PooledParameters();
    }
    std::shared_ptr<TMyLocalConnectionPool> Pool() const { return manager.FindPool(params); }

    TMyConnectionPoolManager manager;
    TMyConnectionParameters params;
};

TEST_F(PoolManagerTest, TakesTheLongestRestingConnectionFirst) {
    params.Pooling.MaxPoolSize = 3;
    std::vector<std::unique_ptr<TMySQLConnection>> out;
    for (int i = 0; i < 3; ++i) out.push_back(manager.Take(params));
    std::vector<uint32_t> ids;
    for (const auto& c : out) ids.push_back(ThreadIdOf(*c));

    // Returned in two different orders, so the ring wraps around: each time
    // the takes come back in the order of the returns.
    for (const std::vector<size_t>& order : {std::vector<size_t>{1, 2, 0}, std::vector<size_t>{2, 0, 1}}) {
        std::vector<uint32_t> returned;
        for (size_t i : order) {
            returned.push_back(ThreadIdOf(*out[i]));
            TMyConnectionPoolManager::Return(std::move(out[i]));
        }
        EXPECT_EQ(Pool()->IdleCount(), 3);
        std::vector<uint32_t> taken;
        for (size_t i = 0; i < 3; ++i) {
            out[i] = manager.Take(params);
            taken.push_back(ThreadIdOf(*out[i]));
        }
        EXPECT_EQ(taken, returned);
        // Put back where they were, so `order` keeps naming the same ones.
        std::vector<std::unique_ptr<TMySQLConnection>> byId(3);
        for (auto& c : out)
            for (size_t j = 0; j < 3; ++j)
                if (c && ThreadIdOf(*c) == ids[j]) byId[j] = std::move(c);
        out = std::move(byId);
    }
}

TEST_F(PoolManagerTest, LinkBrokenWhileRestingIsDroppedByTheSecondPass) {
    auto c = manager.Take(params);
    const uint32_t id = ThreadIdOf(*c);
    TMyConnectionPoolManager::Return(std::move(c));
    KillThread(connection, id);
    const auto pool = Pool();

    manager.Validate();  // it rested through no pass yet: kept, not pinged
    EXPECT_EQ(pool->IdleCount(), 1);
    manager.Validate();  // now it is pinged and found dead
    EXPECT_EQ(pool->IdleCount(), 0);
    // Nothing out and nothing resting: the pool itself is gone.
    EXPECT_EQ(manager.PoolCount(), 0u);

    c = manager.Take(params);
    EXPECT_NE(ThreadIdOf(*c), id);
    EXPECT_EQ(test::Scalar(*c, "SELECT 1").AsInteger(), 1);
}

TEST_F(PoolManagerTest, PassesShrinkTheIdleSurplusByAboutAnEighth) {
    // Eight healthy connections resting; the idle count after each pass.
    // From the second pass on every pass pings them (they have rested), and
    // the ninth closes all of them: they rested through eight passes.
    struct Case {
        int minPoolSize;
        std::vector<int> idleAfterPass;
    };
    const Case cases[] = {
        {0, {8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {2, {8, 7, 6, 5, 4, 3, 3, 3, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.minPoolSize);
        params.Pooling.MinPoolSize = k.minPoolSize;
        std::vector<std::unique_ptr<TMySQLConnection>> out;
        for (int i = 0; i < 8; ++i) out.push_back(manager.Take(params));
        const auto pool = Pool();
        for (auto& c : out) TMyConnectionPoolManager::Return(std::move(c));
        std::vector<int> idle;
        for (size_t pass = 0; pass < k.idleAfterPass.size(); ++pass) {
            manager.Validate();
            idle.push_back(pool->IdleCount());
        }
        EXPECT_EQ(idle, k.idleAfterPass);
    }
}

TEST_F(PoolManagerTest, TakePingsWhenAskedToOrAfterABrokenLink) {
    struct Case {
        const char* what;
        bool validate;
        bool invalidate;
    };
    for (const Case& k : {Case{"Validate on", true, false}, Case{"a link broke", false, true}}) {
        SCOPED_TRACE(k.what);
        params.Pooling.Validate = k.validate;
        auto c = manager.Take(params);
        const uint32_t id = ThreadIdOf(*c);
        TMyConnectionPoolManager::Return(std::move(c));
        KillThread(connection, id);
        if (k.invalidate) Pool()->Invalidate();
        c = manager.Take(params);
        EXPECT_NE(ThreadIdOf(*c), id);
        EXPECT_EQ(test::Scalar(*c, "SELECT 1").AsInteger(), 1);
        EXPECT_EQ(Pool()->TakenCount(), 1);
        TMyConnectionPoolManager::Return(std::move(c));
    }
}

TEST_F(PoolManagerTest, BrokenLinkInvalidatesThePoolAndIsNotKept) {
    auto c = manager.Take(params);
    auto d = manager.Take(params);
    const auto pool = Pool();
    const uint64_t before = pool->InvalidateCounter();
    KillThread(connection, ThreadIdOf(*c));
    EXPECT_THROW(c->Ping(), EMyError);
    EXPECT_FALSE(c->IsValid());
    EXPECT_EQ(pool->InvalidateCounter(), before + 1);

    TMyConnectionPoolManager::Return(std::move(c));
    EXPECT_EQ(pool->IdleCount(), 0);
    EXPECT_EQ(pool->TakenCount(), 1);
    // d was out when the link broke: it is pinged on its return, and kept.
    const uint32_t idD = ThreadIdOf(*d);
    TMyConnectionPoolManager::Return(std::move(d));
    EXPECT_EQ(pool->IdleCount(), 1);
    d = manager.Take(params);
    EXPECT_EQ(ThreadIdOf(*d), idD);
}

TEST_F(PoolManagerTest, ClearAllDropsRestingAndOutstandingConnections) {
    auto resting = manager.Take(params);
    auto out = manager.Take(params);
    const uint32_t idResting = ThreadIdOf(*resting), idOut = ThreadIdOf(*out);
    TMyConnectionPoolManager::Return(std::move(resting));
    const auto pool = Pool();

    manager.ClearAll();
    EXPECT_EQ(pool->IdleCount(), 0);
    EXPECT_TRUE(test::Eventually([&] { return !ServerHasThread(connection, idResting); }));
    TMyConnectionPoolManager::Return(std::move(out));  // stamped before the clear
    EXPECT_EQ(pool->IdleCount(), 0);
    EXPECT_EQ(pool->TakenCount(), 0);
    EXPECT_TRUE(test::Eventually([&] { return !ServerHasThread(connection, idOut); }));

    // Connections made after the clear rest as usual.
    auto fresh = manager.Take(params);
    TMyConnectionPoolManager::Return(std::move(fresh));
    EXPECT_EQ(pool->IdleCount(), 1);
}

TEST_F(PoolManagerTest, ValidationThreadDropsBrokenConnectionsAndEmptyPools) {
    auto c = manager.Take(params);
    const uint32_t id = ThreadIdOf(*c);
    TMyConnectionPoolManager::Return(std::move(c));
    KillThread(connection, id);
    manager.SetPassInterval(20);
    EXPECT_TRUE(test::Eventually([&] { return manager.PoolCount() == 0; }));
}

TEST_F(PoolManagerTest, ConcurrentTakesStayWithinMaxPoolSize) {
    // Four threads share two slots while validation passes run back to
    // back, borrowing the resting connections under the takers' feet.
    params.Pooling.MaxPoolSize = 2;
    manager.SetPassInterval(1);
    std::atomic<int> out{0}, most{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                try {
                    auto c = manager.Take(params);
                    const int now = ++out;
                    int seen = most.load();
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {}
                    if (test::Scalar(*c, "SELECT 1").AsInteger() != 1) ++failures;
                    --out;
                    TMyConnectionPoolManager::Return(std::move(c));
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    for (auto& t : threads) t.join();
    manager.SetPassInterval(3600 * 1000);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(most.load(), 2);
    if (const auto pool = Pool()) {
        // A pass that was already running when the interval changed still
        // holds the connection it borrowed for a moment.
        EXPECT_TRUE(test::Eventually([&] { return pool->TakenCount() == 0; }));
        EXPECT_LE(pool->IdleCount(), 2);
    }
}

TEST_F(PoolManagerTest, ShutdownClosesRestingConnectionsAndFreesLateReturns) {
    auto own = std::make_unique<TMyConnectionPoolManager>();
    auto resting = own->Take(params);
    auto out = own->Take(params);
    const uint32_t idResting = ThreadIdOf(*resting), idOut = ThreadIdOf(*out);
    TMyConnectionPoolManager::Return(std::move(resting));

    own.reset();
    EXPECT_TRUE(test::Eventually([&] { return !ServerHasThread(connection, idResting); }));
    // A connection still out when the manager went is freed when it comes back.
    EXPECT_TRUE(ServerHasThread(connection, idOut));
    TMyConnectionPoolManager::Return(std::move(out));
    EXPECT_TRUE(test::Eventually([&] { return !ServerHasThread(connection, idOut); }));
}

}  // namespace
}  // namespace nota::test
