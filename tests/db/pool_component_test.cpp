// TMyConnection with Pooling on, against the private MariaDB: a close keeps
// the login for the next open, which parameters share a pool, a link that
// broke while resting, the MaxPoolSize wait, the lifetime, and a failed
// login. These go through the process-wide manager; each test has a
// database of its own and so pools of its own.
#include <chrono>
#include <thread>

#include "core/text.h"
#include "pool_test_support.h"

namespace nota::test {
namespace {

using test::KillThread;
using test::Scalar;
using test::ServerHasThread;
using test::ThreadIdOf;

class PooledConnectionTest : public test::PoolServerTest {
protected:
    void TearDown() override {
        TPoolTimings& t = MyConnectionPoolManager().Timings();
        t.SetClock(nullptr);
        t.SetTakeWaitMs(TPoolTimings::kTakeWaitMs);
        PoolServerTest::TearDown();
    }
    std::shared_ptr<TMyLocalConnectionPool> PoolOf(const TMyConnection& c) const {
        return MyConnectionPoolManager().FindPool(c.PoolParameters());
    }
};

TEST_F(PooledConnectionTest, CloseKeepsTheLoginForTheNextOpen) {
    TMyConnection c;
    ConfigurePooled(c);
    c.Open();
    const uint32_t id = ThreadIdOf(c);
    c.Close();
    EXPECT_FALSE(c.Connected());
    // Closed, yet the session lives on in the pool with its socket open.
    EXPECT_TRUE(ServerHasThread(connection, id));
    ASSERT_NE(PoolOf(c), nullptr);
    EXPECT_EQ(PoolOf(c)->IdleCount(), 1);
    EXPECT_EQ(PoolOf(c)->TakenCount(), 0);

    c.Open();
    EXPECT_EQ(ThreadIdOf(c), id) << "the second Open logged in anew";
    EXPECT_EQ(Scalar(*c.ProtocolConnection(), "SELECT CONNECTION_ID()").AsInteger(), id);
    EXPECT_EQ(PoolOf(c)->IdleCount(), 0);
    EXPECT_EQ(PoolOf(c)->TakenCount(), 1);

    // Another component with the same parameters gets it too once it rests.
    c.Close();
    TMyConnection other;
    ConfigurePooled(other);
    other.Open();
    EXPECT_EQ(ThreadIdOf(other), id);
}

TEST_F(PooledConnectionTest, ComparisonRulesDecideWhichPoolServes) {
    // The server's user names are case-sensitive: "ROOT" could not log in,
    // so an Open that succeeds with it shows the resting session was reused.
    struct Case {
        const char* what;
        void (*change)(TMyConnection&);
        bool shared;
        int loginError;  // of a fresh login with the changed parameters; 0 = none
    };
    const Case cases[] = {
        {"password in upper case", [](TMyConnection& c) { c.SetPassword(AnsiUpperCase(c.Password())); }, false, 1045},
        {"user name in upper case", [](TMyConnection& c) { c.SetUsername(AnsiUpperCase(c.Username())); }, true, 0},
        {"database in upper case", [](TMyConnection& c) { c.SetDatabase(AnsiUpperCase(c.Database())); }, true, 0},
        {"another connection timeout", [](TMyConnection& c) { c.ConnectionTimeout = 16; }, false, 0},
        {"another MaxPoolSize", [](TMyConnection& c) { c.PoolingOptions.MaxPoolSize = 7; }, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TMyConnection first;
        ConfigurePooled(first);
        first.Open();
        const uint32_t id = ThreadIdOf(first);
        first.Close();

        TMyConnection second;
        ConfigurePooled(second);
        k.change(second);
        EXPECT_EQ(PoolOf(second) == PoolOf(first), k.shared);
        if (k.loginError != 0) {
            try {
                second.Open();
                ADD_FAILURE() << "the resting session of another pool was handed out";
            } catch (const EMyError& e) {
                EXPECT_EQ(e.ErrorCode(), k.loginError);
            }
            continue;
        }
        second.Open();
        EXPECT_EQ(ThreadIdOf(second) == id, k.shared);
        second.Close();
    }
}

TEST_F(PooledConnectionTest, LinkBrokenWhileRestingIsReplacedAfterAnotherLinkBreaks) {
    TMyConnection a, b;
    ConfigurePooled(a);
    ConfigurePooled(b);
    a.Open();
    b.Open();
    const uint32_t idA = ThreadIdOf(a), idB = ThreadIdOf(b);
    b.Close();  // b's session rests in the pool
    KillThread(connection, idB);
    KillThread(connection, idA);
    const auto pool = PoolOf(a);
    const uint64_t before = pool->InvalidateCounter();

    // a finds its link broken: the component closes and the pool learns of it.
    try {
        a.ExecSQL("SELECT 1");
        FAIL() << "a dead link answered";
    } catch (const EMyError& e) {
        EXPECT_TRUE(e.IsBrokenLink()) << e.ErrorCode() << e.Message();
    }
    EXPECT_FALSE(a.Connected());
    EXPECT_EQ(pool->InvalidateCounter(), before + 1);

    // So the resting session is pinged before it is handed out, found dead,
    // and a new login takes its place.
    b.Open();
    EXPECT_NE(ThreadIdOf(b), idB);
    EXPECT_EQ(Scalar(*b.ProtocolConnection(), "SELECT 1").AsInteger(), 1);
    a.Open();
    EXPECT_EQ(Scalar(*a.ProtocolConnection(), "SELECT 2").AsInteger(), 2);
    // The broken connection gave its slot back.
    EXPECT_EQ(pool->TakenCount(), 2);
    a.Close();
    b.Close();
    EXPECT_EQ(pool->TakenCount(), 0);
    EXPECT_EQ(pool->IdleCount(), 2);
}

TEST_F(PooledConnectionTest, MaxPoolSizeOneMakesASecondOpenWaitThenFail) {
    TMyConnection a, b;
    for (TMyConnection* c : {&a, &b}) {
        ConfigurePooled(*c);
        c->PoolingOptions.MaxPoolSize = 1;
    }
    a.Open();
    const uint32_t idA = ThreadIdOf(a);

    MyConnectionPoolManager().Timings().SetTakeWaitMs(300);
    const auto start = std::chrono::steady_clock::now();
    try {
        b.Open();
        FAIL() << "a second connection was handed out";
    } catch (const EMyError& e) {
        FAIL() << "a server error instead of the pool's: " << e.Message();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Maximum connections reached in pool");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_FALSE(b.Connected());
    EXPECT_EQ(PoolOf(a)->TakenCount(), 1);

    // A close during the wait lets the waiting Open through with that session.
    MyConnectionPoolManager().Timings().SetTakeWaitMs(20000);
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        a.Close();
    });
    EXPECT_NO_THROW(b.Open());
    closer.join();
    ASSERT_TRUE(b.Connected());
    EXPECT_EQ(ThreadIdOf(b), idA);
}

TEST_F(PooledConnectionTest, LifetimeDecidesOnReturn) {
    struct Case {
        uint32_t ageMs;
        bool kept;
    };
    for (const Case& k : {Case{59000, true}, Case{61000, false}}) {
        SCOPED_TRACE(k.ageMs);
        TMyConnection c;
        ConfigurePooled(c);
        c.PoolingOptions.ConnectionLifetime = 60000;
        c.Open();
        const uint32_t id = ThreadIdOf(c);
        MyConnectionPoolManager().Timings().SetClock([age = k.ageMs] { return GetTickCount() + age; });
        c.Close();
        MyConnectionPoolManager().Timings().SetClock(nullptr);
        EXPECT_EQ(PoolOf(c)->IdleCount(), k.kept ? 1 : 0);
        if (!k.kept) {
            EXPECT_TRUE(test::Eventually([&] { return !ServerHasThread(connection, id); }));
        }
        c.Open();
        EXPECT_EQ(ThreadIdOf(c) == id, k.kept);
        c.Close();
        PoolOf(c)->Clear();
    }
}

TEST_F(PooledConnectionTest, FailedLoginLeavesTheSlotFree) {
    TMyConnection c;
    ConfigurePooled(c);
    const std::string later = database + "_later";
    c.SetDatabase(later);  // not created yet: the login is refused
    c.PoolingOptions.MaxPoolSize = 1;
    // Were the slot lost, the next Open would fail after this wait.
    MyConnectionPoolManager().Timings().SetTakeWaitMs(300);
    try {
        c.Open();
        FAIL() << "logged in to a database that does not exist";
    } catch (const EMyError& e) {
        EXPECT_EQ(e.ErrorCode(), 1049) << e.Message();
    }
    EXPECT_FALSE(c.Connected());
    EXPECT_EQ(PoolOf(c)->TakenCount(), 0);

    connection.ExecSQL("CREATE DATABASE " + later);
    EXPECT_NO_THROW(c.Open());
    EXPECT_TRUE(c.Connected());
    c.Close();
    connection.ExecSQL("DROP DATABASE " + later);
}

TEST_F(PooledConnectionTest, SessionMovedToAnotherDatabaseIsNotReused) {
    // A pooled session that was switched to another database must not come
    // back as a session of the first one.
    const std::string other = database + "_other";
    connection.ExecSQL("CREATE DATABASE " + other);
    {
        TMyConnection c;
        ConfigurePooled(c);
        c.Open();
        c.SetDatabase(other);
    }
    TMyConnection fresh;
    ConfigurePooled(fresh);
    fresh.Open();
    EXPECT_EQ(Scalar(*fresh.ProtocolConnection(), "SELECT DATABASE()").AsString(), database);
    fresh.Close();
    connection.ExecSQL("DROP DATABASE " + other);
}

}  // namespace
}  // namespace nota::test
