// One detail dataset that is filtered, sorted, searched with Locate and
// follows its master, the way the product list follows the items during a
// cancellation: every refresh brings the filter and the sort back, Locate
// works on what is visible, and posts keep their place.
#include <gtest/gtest.h>

#include "core/text.h"
#include "db/dataset/my_datasource.h"
#include "local_ops_test_support.h"
#include "my_dataset_test_support.h"

namespace nota::test {
namespace {

using LocalOpsTogetherTest = MyDataSetTest;

TEST_F(LocalOpsTogetherTest, FilteredSortedLocatedAndFollowingAMaster) {
    Exec("CREATE TABLE itens (Contador INT NOT NULL AUTO_INCREMENT PRIMARY KEY, Grupo INT, Qt DOUBLE)");
    Exec("INSERT INTO itens VALUES (1, 1, 2), (2, 1, 3), (3, 2, 1)");
    Exec(
        "CREATE TABLE produto (CodigoProduto INT NOT NULL AUTO_INCREMENT PRIMARY KEY, Grupo INT,"
        " Descricao VARCHAR(50), Quantidade DOUBLE, Ativo CHAR(1))");
    Exec(
        "INSERT INTO produto VALUES (1, 1, 'parafuso', 10, 'S'), (2, 1, 'Arruela', 20, 's'),"
        " (3, 1, 'porca', 30, 'N'), (4, 1, 'broca', 40, 'S'), (5, 1, NULL, 50, 'S'),"
        " (6, 2, 'martelo', 60, 'S'), (7, 2, 'Alicate', 70, 'N'), (8, 2, 'Serra', 80, 'S')");

    auto items = Query("select * from itens order by Contador", "MyItensSaida");
    TMyDataSource dsItems;
    dsItems.SetDataSet(items.get());
    auto products = Query("Select * From Produto", "MyProduto");
    products->SetMasterSource(&dsItems);
    products->SetMasterFields("Grupo");
    products->SetDetailFields("Grupo");
    products->SetFilter("Ativo = 's'");
    products->SetFilterOptions(foCaseInsensitive);
    products->SetFiltered(true);
    products->SetIndexFieldNames("Descricao DESC CIS");
    items->Open();
    products->Open();
    EXPECT_EQ(sent.back(), "Select * From Produto\rWHERE Grupo = 1 ");
    EXPECT_EQ(Walk(*products, "Descricao"), (std::vector<std::string>{"parafuso", "broca", "Arruela", "NULL"}));

    // Locate bisects on the sort (CIS, asked case-insensitively) among the
    // visible rows; a hidden row is not found and the cursor stays.
    ASSERT_TRUE(products->Locate("Descricao", TVariant::FromString("BRO"), loCaseInsensitive | loPartialKey));
    EXPECT_TRUE(products->LastLocateInfo().Bisection);
    EXPECT_EQ(products->RecNo(), 2);
    EXPECT_FALSE(products->Locate("Descricao", TVariant::FromString("porca"), loCaseInsensitive));
    EXPECT_EQ(products->FieldByName("CodigoProduto").AsInteger(), 4);

    // The stock return on the located row: the post goes out by its key.
    products->Edit();
    products->FieldByName("Quantidade").SetAsFloat(products->FieldByName("Quantidade").AsFloat() + 2);
    products->FieldByName("Descricao").SetAsString(Ansi("Zarcão"));
    products->Post();
    EXPECT_EQ(products->RecNo(), 1) << "the posted row moved to its sorted place";
    EXPECT_EQ(Scalar("select Quantidade from produto where CodigoProduto = 4"), "42");

    // A post that leaves the filter hides the row and counts it out.
    products->Edit();
    products->FieldByName("Ativo").SetAsString("N");
    products->Post();
    EXPECT_EQ(products->RecordCount(), 3);
    EXPECT_EQ(products->FieldByName("Descricao").AsString(), "parafuso");

    // The next item has the same group: nothing is read again.
    const uint64_t before = connection.StatementCount();
    items->Next();
    EXPECT_EQ(connection.StatementCount(), before);
    EXPECT_EQ(products->RecordCount(), 3);

    // Another group: read again, filtered and sorted again, cursor first.
    items->Next();
    EXPECT_EQ(connection.StatementCount(), before + 1);
    EXPECT_EQ(sent.back(), "Select * From Produto\rWHERE Grupo = 2 ");
    EXPECT_EQ(products->FieldByName("Descricao").AsString(), "Serra");
    EXPECT_EQ(Walk(*products, "Descricao"), (std::vector<std::string>{"Serra", "martelo"}));
    EXPECT_FALSE(products->Locate("Descricao", TVariant::FromString("alicate"), loCaseInsensitive));
    ASSERT_TRUE(products->Locate("Descricao", TVariant::FromString("MARTELO"), loCaseInsensitive));
    EXPECT_EQ(products->RecNo(), 2);

    // Back to the first group: the server's rows, the local order.
    items->First();
    EXPECT_EQ(Walk(*products, "Descricao"), (std::vector<std::string>{"parafuso", "Arruela", "NULL"}));
    EXPECT_EQ(Scalar("select count(*) from produto where Ativo = 'N'"), "3");
}

}  // namespace
}  // namespace nota::test
