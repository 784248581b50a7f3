// A store on the private MariaDB as the program sees it: a database of its
// own with the retail schema, an Admin.ini pointing at it, the data module
// opened by its creation handler and the main window's datasets on it. The
// sale operations run here exactly as the window runs them, without one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/app_context.h"
#include "app/data_module.h"
#include "app/sale_datasets.h"
#include "core/dialogs.h"
#include "core/locale.h"
#include "support/db_test_env.h"

namespace nota::test {

class StoreTest : public DbServerTest {
protected:
    void SetUp() override {
        DbServerTest::SetUp();
        if (HasFatalFailure()) return;
        SetFormatSettings(BrazilianFormatSettings());
        std::ifstream in(std::string(NOTA_SOURCE_DIR) + "/schema/retail.sql");
        std::stringstream ddl;
        ddl << in.rdbuf();
        connection.ExecSQL(ddl.str());
        ini = ::testing::TempDir() + "Admin_" + database + ".ini";
        WriteIni();
    }
    // Admin.ini for this database; `geral` and `cancelamento` add lines to
    // those sections (the mail settings, say).
    void WriteIni(const std::string& geral = {}, const std::string& cancelamento = {}) {
        std::ofstream(ini) << "[LOCAL]\nPORTA=" << env.Port << "\nSERVIDOR=" << env.Host << "\nBANCO=" << database
                           << "\n[GERAL]\n"
                           << geral << "[CANCELAMENTO]\nDBUSUARIO=" << env.User << "\nDBSENHA=" << env.Password << "\n"
                           << cancelamento;
    }
    void TearDown() override {
        data.reset();
        dm.reset();
        app.reset();
        std::remove(ini.c_str());
        DbServerTest::TearDown();
    }
    // Start-up after the rows are in: the data module reads the store then.
    // The operator is MARIA, and the boxes go to the dialog service the test
    // has installed by then.
    void OpenStore() {
        app = std::make_unique<TAppContext>("MARIA", Dialogs());
        dm = std::make_unique<TDM>(*app, ini);
        dm->DataModuleCreate();
        data = std::make_unique<TSaleDatasets>(*dm);
    }
    // One number from the database, through a connection of the test's own.
    double Scalar(const std::string& sql) {
        TMyQuery q;
        q.SetConnection(&connection);
        q.SQL().SetText(sql);
        q.Open();
        return q.IsEmpty() ? -1 : q.Fields()[0]->AsFloat();
    }

    std::string ini;
    std::unique_ptr<TAppContext> app;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TSaleDatasets> data;
};

}  // namespace nota::test
