// The private test server's parameters (NOTA_DB_HOST, NOTA_DB_PORT,
// NOTA_DB_USER, NOTA_DB_PASSWORD, as scripts/db.sh start prints them) and a
// fixture that gives each test a database of its own, dropped afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/connection.h"

namespace nota::test {

struct TDbTestEnv {
    std::string Host;
    int Port = 0;
    std::string User;
    std::string Password;

    // False when the variables are missing.
    static bool Load(TDbTestEnv& env);
};

class DbServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets server, port, user and password on `c` (not the database).
    void Configure(TMyConnection& c) const;

    TDbTestEnv env;
    std::string database;  // created for this test
    TMyConnection connection;  // open on `database`
};

}  // namespace nota::test
