// The data module's connections follow the link settings of Admin.ini: TLS
// checked against the configured CA, a refused certificate as a clear error,
// and a list of servers whose first one is down.
#include "db/wire/mysql_connection.h"
#include "store_fixture.h"
#include "support/fake_smtp_tls.h"

namespace nota::test {
namespace {

// The TLS version of the connection's link, "" when it is plain.
std::string SslVersion(TMyConnection& c) { return FirstRowValue(c, "SHOW SESSION STATUS LIKE 'Ssl_version'", 1); }

using DataModuleLinkTest = StoreTest;

TEST_F(DataModuleLinkTest, LogsInOverTlsCheckedAgainstTheConfiguredAuthority) {
    ASSERT_FALSE(env.Ca.empty()) << "NOTA_DB_CA is not set";
    // DBVERIFICAR alone asks for TLS too.
    for (const std::string& keys :
         {"DBTLS=1\nDBCA=" + env.Ca + "\nDBVERIFICAR=1\n", "DBCA=" + env.Ca + "\nDBVERIFICAR=1\n"}) {
        SCOPED_TRACE(keys);
        WriteIni({}, keys);
        OpenStore();
        ASSERT_TRUE(dm->MyConnection1.Connected());
        EXPECT_NE(SslVersion(dm->MyConnection1), "");
        EXPECT_TRUE(dm->tbConfiguracao.Active());
        data.reset();
        dm.reset();
    }
}

TEST_F(DataModuleLinkTest, ACertificateFromAnotherAuthorityStopsTheStart) {
    WriteIni({}, "DBTLS=1\nDBCA=" + TestTlsSetup().certificateFile + "\nDBVERIFICAR=1\n");
    app = std::make_unique<TAppContext>("MARIA", Dialogs());
    dm = std::make_unique<TDM>(*app, ini);
    try {
        dm->DataModuleCreate();
        ADD_FAILURE() << "the data module opened";
    } catch (const EMyError& e) {
        EXPECT_EQ(e.ErrorCode(), 2026);
        EXPECT_NE(e.Message().find("certificate verify failed"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(dm->MyConnection1.Connected());
}

TEST_F(DataModuleLinkTest, TheFirstServerDownTheSecondServes) {
    std::ofstream(ini) << "[LOCAL]\nPORTA=" << ClosedPort() << "\nSERVIDOR=" << env.Host << ", " << env.Host << ":"
                       << env.Port << "\nBANCO=" << database << "\n[GERAL]\n[CANCELAMENTO]\nDBUSUARIO=" << env.User
                       << "\nDBSENHA=" << env.Password << "\n";
    OpenStore();
    ASSERT_TRUE(dm->MyConnection1.Connected());
    EXPECT_EQ(dm->MyConnection1.ServerInUse(), env.Host + ":" + std::to_string(env.Port));
    EXPECT_EQ(SslVersion(dm->MyConnection1), "");  // DBTLS absent: plain
}

}  // namespace
}  // namespace nota::test
