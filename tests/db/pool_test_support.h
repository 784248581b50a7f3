// Helpers of the pool tests: a fixture whose components share one database
// of their own (so each test has pools of its own in the process-wide
// manager), the server thread behind a connection, and killing it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "db/connection.h"
#include "db/pool_manager.h"
#include "db/wire/recordset.h"
#include "support/db_test_env.h"

namespace nota::test {

inline uint32_t ThreadIdOf(const TMySQLConnection& c) { return c.Session()->Greeting.ThreadId; }
inline uint32_t ThreadIdOf(const TMyConnection& c) { return ThreadIdOf(*c.ProtocolConnection()); }

// The first column of the first row.
inline TVariant Scalar(TMySQLConnection& c, const std::string& sql) {
    TMySQLRecordset rs(&c);
    rs.Command().SetSQL(sql);
    rs.Open();
    return rs.GetValue(rs.First()->Record(), 0);
}

// True while the server still has a session with this thread id.
inline bool ServerHasThread(TMyConnection& admin, uint32_t id) {
    return Scalar(*admin.ProtocolConnection(),
                  "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + std::to_string(id))
               .AsInteger() != 0;
}

// Polls `done` every 10 ms for up to 20 seconds: for what the server or the
// validation thread does on its own time. False when it never happened.
template <typename F>
bool Eventually(F&& done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Kills the server session `id` and waits until the server has let it go,
// so that the link is certainly dead when the test goes on.
inline void KillThread(TMyConnection& admin, uint32_t id) {
    admin.ExecSQL("KILL " + std::to_string(id));
    EXPECT_TRUE(Eventually([&] { return !ServerHasThread(admin, id); })) << "thread " << id << " survived KILL";
}

class PoolServerTest : public DbServerTest {
protected:
    // The fixture's own `connection` is not pooled; it serves as the
    // administrator that creates, kills and looks on.
    void ConfigurePooled(TMyConnection& c) const {
        Configure(c);
        c.SetDatabase(database);
        c.Pooling = true;
    }
    TMyConnectionParameters PooledParameters() const {
        TMyConnection c;
        ConfigurePooled(c);
        return c.PoolParameters();
    }
};

}  // namespace nota::test
