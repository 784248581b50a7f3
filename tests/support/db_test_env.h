// A fixture that gives each test a database of its own on the private test
// server (see db_settings.h), dropped afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/connection.h"
#include "support/db_settings.h"

namespace nota::test {

class DbServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets server, port, user and password on `c` (not the database).
    void Configure(TMyConnection& c) const;

    DbSettings env;
    std::string database;      // created for this test
    TMyConnection connection;  // open on `database`
};

// A column of the first row `sql` returns on the open connection `c`, or
// "<no row>" when it returns none.
std::string FirstRowValue(TMyConnection& c, const std::string& sql, size_t column = 0);

// A port on loopback where nothing listens (bound for a moment, then
// closed), for a server that refuses the connection.
int ClosedPort();

}  // namespace nota::test
