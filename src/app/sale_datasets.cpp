/*
 * Wires the sale window's datasets to the data module's connection. Each query gets its fields,
 * connection and data source. Master-detail links tie the receivables to the sale and the product
 * row to the current item. The object also caches two server facts on first use: the quoting mode
 * and whether all five sale tables can roll back.
 */
#include "app/sale_datasets.h"

#include "app/data_module.h"
#include "app/dataset_fields.h"
#include "app/schema_fields.h"
#include "app/sql_literal.h"

namespace nota {
namespace {

void SetUp(TMyQuery& q, TMyDataSource& source, const schema::DatasetDecl& decl, TDM& dm) {
    // Declares the fields, then connects the query, then binds the data source that details and
    // controls read through.
    DeclareFields(q, decl);
    q.SetConnection(&dm.MyConnection1);
    source.SetDataSet(&q);
}

}  // namespace

TSaleDatasets::TSaleDatasets(TDM& dm) : DM(dm), App(dm.App) {
    SetUp(MySaida, dssaida, schema::kMySaida, dm);
    MySaida.SetFilter("Tipopagamento <> 'CANCELADO' ");
    // Filtering is on from the start, so a sale marked CANCELADO drops out of MySaida.
    MySaida.SetFiltered(true);

    SetUp(MyItensSaida, dsItensSaida, schema::kMyItensSaida, dm);
    MyItensSaida.SetDetailFields("Codigonota");
    // Total is computed for each row; for example, Preco 2.50 × Qt 4 gives 10.
    MyItensSaida.OnCalcFields = [](TDataSet& ds) {
        ds.FieldByName("Total").SetAsFloat(ds.FieldByName("Preco").AsFloat() * ds.FieldByName("Qt").AsFloat());
    };

    SetUp(MyReceber, dsReceber, schema::kMyReceber, dm);
    MyReceber.SetMasterSource(&dssaida);
    MyReceber.SetDetailFields("CodigoNota");

    SetUp(MyCaixa, dsCaxia, schema::kMyCaixa, dm);
    MyCaixa.SetDetailFields("CodigoNota");

    SetUp(MyProduto, MyDsProduto, schema::kMyProduto, dm);
    MyProduto.SQL().SetText("Select * From Produto");
    // Follows the current item: its Codigoproduto selects the Produto row by CodigoProduto.
    MyProduto.SetMasterSource(&dsItensSaida);
    MyProduto.SetMasterFields("Codigoproduto");
    MyProduto.SetDetailFields("CodigoProduto");

    SetUp(QryTotalSaida, dsTotalSaida, schema::kQryTotalSaida, dm);
    QryTotalSaida.SQL().SetText(
        "SELECT Codigonota, SUM(  Qt * Preco  ) Total\r\nFROM ItensSaida\r\nWHERE Codigonota = :Codigonota\r\n"
        "GROUP BY Codigonota");
    SetUp(MyCancelNota, dsCancelNota, schema::kMyCancelNota, dm);
    // Selects only rows with a negative CodigoNota.
    MyCancelNota.SQL().SetText("SELECT * FROM CANCELNOTA\r\nWhere CodigoNota < 0");
    SetUp(MyLog, dsLog, schema::kMyLog, dm);
    MyLog.SQL().SetText("SELECT * FROM LOG");
}

TSaleDatasets::~TSaleDatasets() {
    // The details let go of their masters before either goes.
    MyProduto.SetMasterSource(nullptr);
    MyReceber.SetMasterSource(nullptr);
}

void TSaleDatasets::DeactivateForClose() {
    // The receivables close before the sale list they follow as a detail.
    MyReceber.SetActive(false);
    MySaida.SetActive(false);
    MyItensSaida.SetActive(false);
    MyCancelNota.SetActive(false);
    MyLog.SetActive(false);
    QryTotalSaida.SetActive(false);
    MyCaixa.SetActive(false);
}

AnsiString TSaleDatasets::Quote(std::string_view typed) {
    // The server is asked only on the first call; later calls reuse the cached answer.
    if (!backslashEscapes_) backslashEscapes_ = ServerUsesBackslashEscapes(DM.MyConnection1);
    return QuotedLikePattern(typed, *backslashEscapes_);
}

bool TSaleDatasets::TablesSupportTransactions() {
    if (!transactional_) {
        // A table whose engine cannot roll back (MyISAM, MEMORY) would keep
        // its part of a failed cancellation whatever we do.
        TMyQuery q;
        q.SetConnection(&DM.MyConnection1);
        q.SQL().SetText(
            "SELECT COUNT(*) FROM information_schema.TABLES t JOIN information_schema.ENGINES e"
            " ON e.ENGINE = t.ENGINE WHERE t.TABLE_SCHEMA = DATABASE()"
            " AND LOWER(t.TABLE_NAME) IN ('saida', 'itenssaida', 'receber', 'caixa', 'produto')"
            " AND e.TRANSACTIONS = 'YES'");
        q.Open();
        // True only when all five listed tables are found with TRANSACTIONS = 'YES'. A missing
        // table also brings the count below 5. The answer is cached for the object's life.
        transactional_ = q.Fields()[0]->AsInteger() == 5;
    }
    return *transactional_;
}

AnsiString ComposeCaption(const AnsiString& operador, const AnsiString& loja, const AnsiString& banco,
                          const AnsiString& servidor) {
    return "Atualizado 09-01-2025 / 19:30  - Nome do Usuario : " + operador + " - " + loja + " - " + banco + " - " +
           servidor;
}

}  // namespace nota
