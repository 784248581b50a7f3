// Master/detail against the server: the condition added to the detail's
// statement, the parameters copied from the master's current row, when the
// detail is read again and when it is not (counted in statements on the
// connection), and DetailDelay through a timer the test fires.
#include <gtest/gtest.h>

#include "db/dataset/my_datasource.h"
#include "local_ops_test_support.h"
#include "my_dataset_test_support.h"

namespace nota::test {
namespace {

class MasterDetailTest : public MyDataSetTest {
protected:
    void SetUp() override {
        MyDataSetTest::SetUp();
        if (HasFatalFailure()) return;
        Exec(
            "CREATE TABLE itens (Contador INT NOT NULL AUTO_INCREMENT PRIMARY KEY, Codigonota INT,"
            " Codigoproduto DOUBLE, Qt DOUBLE)");
        Exec("INSERT INTO itens VALUES (1, 11, 17, 1), (2, 11, 17, 2), (3, 11, 18, 1), (4, 11, 99, 1)");
        Exec(
            "CREATE TABLE produto (CodigoProduto INT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
            " Descricao VARCHAR(50), Quantidade DOUBLE)");
        Exec("INSERT INTO produto VALUES (17, 'parafuso', 10), (18, 'porca', 20), (19, 'arruela', 30)");
        master = Query("select * from itens order by Contador", "MyItensSaida");
        source.SetDataSet(master.get());
        detail = Query("Select * From Produto", "MyProduto");
        detail->SetMasterSource(&source);
        detail->SetMasterFields("Codigoproduto");
        detail->SetDetailFields("CodigoProduto");
        NewStatements();  // the fixture's own statements
    }

    // Records the detail's refresh and scroll events.
    void LogDetail() {
        auto on = [this](const char* name) { return [this, name](TDataSet&) { log.push_back(name); }; };
        detail->BeforeRefresh = on("BeforeRefresh");
        detail->AfterRefresh = on("AfterRefresh");
        detail->BeforeScroll = on("BeforeScroll");
        detail->AfterScroll = on("AfterScroll");
    }

    // Statements sent since the last call.
    int NewStatements() {
        const uint64_t now = connection.StatementCount();
        const int n = static_cast<int>(now - counted);
        counted = now;
        return n;
    }

    std::string Product() { return detail->IsEmpty() ? "(none)" : detail->FieldByName("Descricao").AsString(); }

    std::unique_ptr<TMyQuery> master;
    TMyDataSource source;
    std::unique_ptr<TMyQuery> detail;
    std::vector<std::string> log;
    uint64_t counted = 0;
};

TEST_F(MasterDetailTest, TheDetailFollowsTheMastersRowAndSkipsRowsWithTheSameKey) {
    master->Open();
    detail->Open();
    EXPECT_EQ(sent.back(), "Select * From Produto\rWHERE CodigoProduto = 17 ");
    const TDbParam& param = detail->ParamByName("Codigoproduto");
    EXPECT_EQ(param.DataType, TFieldType::ftFloat);
    EXPECT_EQ(param.Value.AsFloat(), 17);
    EXPECT_EQ(Product(), "parafuso");
    LogDetail();
    NewStatements();

    struct Step {
        const char* move;
        int statements;
        const char* product;
        std::vector<std::string> events;
    };
    const std::vector<Step> steps = {
        {"Next", 0, "parafuso", {}},  // item 2: the same product
        {"Next", 1, "porca", {"BeforeRefresh", "AfterRefresh", "AfterScroll"}},
        {"Next", 1, "(none)", {"BeforeRefresh", "AfterRefresh"}},  // no such product
        {"Next", 0, "(none)", {}},                                 // already on the last item
        {"Prior", 1, "porca", {"BeforeRefresh", "AfterRefresh", "AfterScroll"}},
        {"First", 1, "parafuso", {"BeforeRefresh", "AfterRefresh", "AfterScroll"}},
        {"Locate 2", 0, "parafuso", {}},
        {"Last", 1, "(none)", {"BeforeRefresh", "AfterRefresh"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.move);
        log.clear();
        const std::string m = s.move;
        if (m == "Next") master->Next();
        if (m == "Prior") master->Prior();
        if (m == "First") master->First();
        if (m == "Last") master->Last();
        if (m == "Locate 2") master->Locate("Contador", TVariant::FromInteger(2));
        EXPECT_EQ(NewStatements(), s.statements);
        EXPECT_EQ(Product(), s.product);
        EXPECT_EQ(log, s.events);
    }
    EXPECT_EQ(sent.back(), "Select * From Produto\rWHERE CodigoProduto = 99 ");
}

TEST_F(MasterDetailTest, NoRefreshWhenASideIsClosedAndNullsForAnEmptyMaster) {
    master->Open();
    // A closed detail is left alone; its open takes the master's current row.
    master->Next();
    master->Next();
    EXPECT_EQ(NewStatements(), 1) << "the master's open only";
    detail->Open();
    EXPECT_EQ(Product(), "porca");
    NewStatements();

    // Closing the master leaves the detail open with its rows.
    master->Close();
    EXPECT_TRUE(detail->Active());
    EXPECT_EQ(Product(), "porca");
    EXPECT_EQ(NewStatements(), 0);

    // Opening the master is a change: the detail follows its first row...
    master->Open();
    EXPECT_EQ(NewStatements(), 2);
    EXPECT_EQ(Product(), "parafuso");
    // ... unless that row holds the values the detail already has.
    master->Close();
    master->Open();
    EXPECT_EQ(NewStatements(), 1);

    // A master without rows gives NULL: the detail finds nothing.
    master->SQL().SetText("select * from itens where Contador = 0");
    master->Open();
    EXPECT_EQ(NewStatements(), 2);
    EXPECT_TRUE(detail->IsEmpty());
    EXPECT_EQ(sent.back(), "Select * From Produto\rWHERE CodigoProduto = NULL ");
    // Still no rows: NULL again is no change.
    master->Close();
    master->Open();
    EXPECT_EQ(NewStatements(), 1);

    // A disabled data source passes nothing on.
    master->SQL().SetText("select * from itens order by Contador");
    source.SetEnabled(false);
    master->Open();
    master->Next();
    master->Next();
    EXPECT_EQ(NewStatements(), 1);
    EXPECT_TRUE(detail->IsEmpty());
}

TEST_F(MasterDetailTest, AFieldChangeOfTheMasterRefreshesUnlessTheDetailIsEditing) {
    master->Open();
    detail->Open();
    NewStatements();

    master->Edit();
    master->FieldByName("Codigoproduto").SetAsFloat(19);
    EXPECT_EQ(NewStatements(), 1) << "at once, before the master posts";
    EXPECT_EQ(Product(), "arruela");

    // The detail's pending edit is not thrown away by a refresh.
    detail->Edit();
    detail->FieldByName("Quantidade").SetAsFloat(31);
    master->FieldByName("Codigoproduto").SetAsFloat(18);
    EXPECT_EQ(NewStatements(), 0);
    EXPECT_EQ(detail->State(), dsEdit);

    // The master's post first settles the detail's edit, then the detail
    // follows the posted row.
    master->Post();
    EXPECT_EQ(Scalar("select Quantidade from produto where CodigoProduto = 19"), "31");
    EXPECT_EQ(Product(), "porca");
    EXPECT_EQ(Scalar("select Codigoproduto from itens where Contador = 1"), "18");
}

TEST_F(MasterDetailTest, ParametersWithoutMasterFieldsAndLinksWithoutACondition) {
    // A master source without master fields adds no condition; parameters
    // named like master fields are filled, the others keep their values.
    detail->SetMasterFields("");
    detail->SQL().SetText("select * from produto where CodigoProduto = :Codigoproduto and Quantidade >= :minimo");
    detail->ParamByName("minimo").SetAsFloat(15);
    master->Open();
    detail->Open();
    EXPECT_EQ(sent.back(), "select * from produto where CodigoProduto = 17 and Quantidade >= 15\r\n");
    EXPECT_TRUE(detail->IsEmpty());
    master->Next();
    master->Next();
    EXPECT_EQ(sent.back(), "select * from produto where CodigoProduto = 18 and Quantidade >= 15\r\n");
    EXPECT_EQ(Product(), "porca");
    EXPECT_EQ(detail->ParamByName("minimo").Value.AsFloat(), 15);

    // Without parameters such a link never re-queries (the sale lists).
    auto receber = Query("select * from produto order by CodigoProduto", "MyReceber");
    receber->SetMasterSource(&source);
    receber->SetDetailFields("CodigoProduto");
    receber->Open();
    EXPECT_EQ(sent.back(), "select * from produto order by CodigoProduto\r\n");
    NewStatements();
    master->First();
    master->Last();
    EXPECT_EQ(NewStatements(), 2) << "only the first detail follows";

    // Detail fields alone change nothing.
    auto caixa = Query("select * from produto", "MyCaixa");
    caixa->SetDetailFields("CodigoProduto");
    caixa->Open();
    EXPECT_EQ(sent.back(), "select * from produto\r\n");
    EXPECT_EQ(caixa->RecordCount(), 3);
}

TEST_F(MasterDetailTest, DetailDelayWaitsForTheTimer) {
    TManualTimerFactory timers;
    const TTimerFactoryScope scope(&timers);
    detail->Options.DetailDelay = 250;
    master->Open();
    detail->Open();
    LogDetail();
    NewStatements();

    master->Next();  // the same product: nothing to wait for
    EXPECT_FALSE(timers.AnyPending());
    master->Next();
    master->Next();
    EXPECT_EQ(NewStatements(), 0);
    EXPECT_TRUE(timers.AnyPending());
    EXPECT_EQ(timers.LastDelay(), 250);
    EXPECT_EQ(timers.Starts, 2) << "each change starts the wait again";
    EXPECT_EQ(Product(), "parafuso");

    EXPECT_EQ(timers.FireAll(), 1);
    EXPECT_EQ(NewStatements(), 1) << "one refresh, with the last values";
    EXPECT_EQ(sent.back(), "Select * From Produto\rWHERE CodigoProduto = 99 ");
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeRefresh", "AfterRefresh"}));

    // The master closes before the time is up: no refresh.
    master->First();
    ASSERT_TRUE(timers.AnyPending());
    master->Close();
    timers.FireAll();
    EXPECT_EQ(NewStatements(), 0);

    // Opened again on the same row, the master's values are still owed to
    // the detail; reading the detail meanwhile (here by opening) ends the wait.
    master->Open();
    ASSERT_TRUE(timers.AnyPending());
    detail->Close();
    detail->Open();
    EXPECT_EQ(Product(), "parafuso");
    EXPECT_FALSE(timers.AnyPending());
    NewStatements();

    // Without a timer there is no loop to wait in: at once.
    const TTimerFactoryScope none(nullptr);
    master->Last();
    EXPECT_EQ(NewStatements(), 1);
    EXPECT_EQ(Product(), "(none)");
    detail.reset();  // its timer goes before the factory
}

TEST_F(MasterDetailTest, AMasterSourceThatGoesAwayUnlinksTheDetail) {
    auto other = std::make_unique<TMyDataSource>();
    other->SetDataSet(master.get());
    detail->SetMasterSource(other.get());
    master->Open();
    detail->Open();
    other.reset();
    EXPECT_EQ(detail->MasterSource(), nullptr);
    NewStatements();
    master->Last();
    EXPECT_EQ(NewStatements(), 0);
    detail->Refresh();
    EXPECT_EQ(sent.back(), "Select * From Produto\r\n") << "no link, no condition";
}

}  // namespace
}  // namespace nota::test
