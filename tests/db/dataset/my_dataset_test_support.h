// Query datasets on the private test server: a fixture that opens its own
// database, makes small tables and records every statement a dataset sends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/dataset/my_query.h"
#include "db/dataset/my_table.h"
#include "support/db_test_env.h"

namespace nota::test {

class MyDataSetTest : public DbServerTest {
protected:
    // Runs statements on the fixture's connection.
    void Exec(const std::string& sql) { connection.ExecSQL(sql); }

    // The first column of the first row of a query, read by a second
    // connection (another client).
    std::string Scalar(const std::string& sql) {
        TMyConnection other;
        Configure(other);
        other.SetDatabase(database);
        TMyQuery q;
        q.SetConnection(&other);
        q.SQL().SetText(sql);
        q.Open();
        return q.IsEmpty() ? std::string("(no row)") : q.Fields()[0]->AsString();
    }

    // A query on the fixture's connection whose statements land in `sent`.
    std::unique_ptr<TMyQuery> Query(const std::string& sql, const std::string& name = "MyQuery1") {
        auto q = std::make_unique<TMyQuery>();
        q->Name = name;
        q->SetConnection(&connection);
        q->OnStatement = [this](const std::string& text) { sent.push_back(text); };
        if (!sql.empty()) q->SQL().SetText(sql);
        return q;
    }

    std::unique_ptr<TMyTable> Table(const std::string& tableName, const std::string& name = "tbTabela") {
        auto t = std::make_unique<TMyTable>();
        t->Name = name;
        t->SetConnection(&connection);
        t->OnStatement = [this](const std::string& text) { sent.push_back(text); };
        t->SetTableName(tableName);
        return t;
    }

    // A sale table shaped like the suite's, with rows 11, 12 and 13.
    void MakeSaida() {
        Exec(
            "CREATE TABLE saida (Codigonota INT NOT NULL AUTO_INCREMENT PRIMARY KEY, Cliente VARCHAR(50),"
            " Total DOUBLE, Data DATE, tipopagamento VARCHAR(35), nfce INT NULL, Obs TEXT) ENGINE=InnoDB");
        Exec(
            "INSERT INTO saida VALUES (11, 'ANA', 10.5, '2025-01-09', 'DINHEIRO', NULL, 'x'),"
            " (12, 'BRUNO', 20, '2025-01-10', 'CARTAO', NULL, NULL),"
            " (13, 'CARLA', 30.25, '2025-01-11', 'DINHEIRO', NULL, NULL)");
    }

    std::vector<std::string> sent;
};

}  // namespace nota::test
