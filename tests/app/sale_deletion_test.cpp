// Deleting a sale row from the sale list, on a database of its own and a
// scripted SMTP server, without a display: the notice decides whether
// anything changes, the writes are all or nothing (a trigger failing
// halfway leaves every row as it was), a product row is never created, and
// another sale than the loaded one is never touched.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/cancellation_notice.h"
#include "app/process_log.h"
#include "app/sale_datasets.h"
#include "app/sale_deletion.h"
#include "app/sale_lookup.h"
#include "app/settings.h"
#include "core/dialogs.h"
#include "store_fixture.h"
#include "support/fake_smtp_server.h"
#include "support/error_of.h"

namespace nota {
namespace {

// Sale 77 of D'AVILA: two items of product 5 (Qt 1 and 2), one of product
// 999 that does not exist, two installments, a cash-book entry. Sale 770
// is found by the same number search and must never be touched.
class SaleDeletionTest : public test::StoreTest {
protected:
    void SetUp() override {
        test::StoreTest::SetUp();
        if (HasFatalFailure()) return;
        connection.ExecSQL(
            "INSERT INTO configuracao (Nome) VALUES ('LOJA CENTRO');"
            "INSERT INTO saida (Codigonota, Data, Cliente, Total, Parcela, Descparcela, Tipopagamento) VALUES"
            " (77, '2024-03-06', 'D''AVILA', 40, 20, '2X', 'CREDIARIO'),"
            " (770, '2024-03-07', 'ZECA', 10, 10, 'A VISTA', 'DINHEIRO');"
            "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco) VALUES"
            " (77, 5, 'CAMISA', 1, 10), (77, 5, 'CAMISA', 2, 10), (77, 999, 'SUMIDO', 4, 1), (770, 6, 'MEIA', 1, 10);"
            "INSERT INTO receber (CodigoNota, Nome, Valor) VALUES ('77', 'D''AVILA', 20), ('77', 'D''AVILA', 20),"
            " ('770', 'ZECA', 10);"
            "INSERT INTO caixa (CodigoNota, Descricao) VALUES ('77', 'VENDA 77'), ('770', 'VENDA 770');"
            "INSERT INTO produto (CodigoProduto, Descricao, Quantidade) VALUES (5, 'CAMISA', 10), (6, 'MEIA', 20);");
    }
    // The store with the mail server at `smtpPort`, sale 77 loaded.
    void Load(const std::string& smtpPort) {
        WriteIni("EMAIL1=gerente@loja.test\nCONTATO1=GERENTE\nPORTA=" + smtpPort + "\nSSL=0\nTLS=0\n",
                 "SMTPHOST=127.0.0.1\nSMTPREMETENTE=avisos@loja.test\nSMTPUSUARIO=ana\nSMTPSENHA=s3nha\n");
        OpenStore();
        log = std::make_unique<TProcessLog>(::testing::TempDir() + database + "_logs");
        log->OnLine = [this](const AnsiString& line) { logLines.push_back(Cp1252ToUtf8(line)); };
        mail.OnMailProcess = [this](TMailSender& m, TMailStatus s) { NoticeStatus(m, s, dm->MyConnection1, *log); };
        ASSERT_EQ(SearchByNumber(*data, "77"), TLookupOutcome::Found);
        dialogs.Clear();
    }
    TDeleteOutcome Delete() {
        const TNoticeContext context{app->Settings(), dm->StoreName(), app->NomeUsuario()};
        TDeleteView view;
        view.NoticeBusy = [this](TMailSender* sending, bool stoppable) {
            busyCalls.push_back(sending == nullptr ? "ended" : stoppable ? "stoppable" : "not stoppable");
            if (sending != nullptr && stopWhileWaiting) sending->OnWaiting = [sending] { sending->Stop(); };
        };
        return DeleteSale(*data, mail, *log, context, view);
    }
    // Everything the deletion may touch, as one comparable text.
    std::string Snapshot() {
        std::string s;
        for (const char* sql :
             {"SELECT COUNT(*) FROM saida WHERE Codigonota = 77",
              "SELECT COUNT(*) FROM itenssaida WHERE Codigonota = 77",
              "SELECT COUNT(*) FROM receber WHERE CodigoNota = '77'",
              "SELECT COUNT(*) FROM caixa WHERE CodigoNota = '77'",
              "SELECT Quantidade FROM produto WHERE CodigoProduto = 5", "SELECT COUNT(*) FROM produto",
              "SELECT COUNT(*) FROM saida", "SELECT COUNT(*) FROM itenssaida", "SELECT COUNT(*) FROM receber",
              "SELECT COUNT(*) FROM caixa", "SELECT Quantidade FROM produto WHERE CodigoProduto = 6"})
            s += std::to_string(Scalar(sql)) + " ";
        return s;
    }
    std::string Cancelado() {
        TMyQuery q;
        q.SetConnection(&connection);
        q.SQL().SetText("SELECT cancelado FROM saida WHERE Codigonota = 77");
        q.Open();
        return q.IsEmpty() ? "<gone>" : q.Fields()[0]->AsString();
    }

    TScriptedDialogService dialogs;
    TDialogServiceScope scope{dialogs};
    TMailSender mail;
    std::unique_ptr<TProcessLog> log;
    std::vector<std::string> logLines;
    std::vector<std::string> busyCalls;
    bool stopWhileWaiting = false;  // the operator's "Cancelar" at the first wait
};

TEST_F(SaleDeletionTest, UnreachableMailServerChangesNothing) {
    Load("1");  // nothing listens on port 1
    const std::string before = Snapshot();
    EXPECT_ANY_THROW(Delete());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Cancelado(), "N");
    ASSERT_FALSE(logLines.empty());
    // The failure names the sale and why the server could not be reached.
    EXPECT_EQ(logLines.back().rfind("Erro ao enviar email - Cancelamento de Notas - venda 77: ", 0), 0u)
        << logLines.back();
    EXPECT_GT(logLines.back().size(), std::string("Erro ao enviar email - Cancelamento de Notas - venda 77: ").size());
    EXPECT_EQ(busyCalls, (std::vector<std::string>{"stoppable", "ended"}))
        << "the busy indication ends with the failed delivery";
    EXPECT_TRUE(dialogs.Shown().empty()) << "no success message";
}

TEST_F(SaleDeletionTest, DeliveredNoticeThenTheSaleAndItsRowsGoneAndStockBack) {
    test::FakeSmtpServer smtp(test::FakeSmtpConfig{});
    Load(smtp.Port());
    const double products = Scalar("SELECT COUNT(*) FROM produto");
    EXPECT_EQ(Delete(), TDeleteOutcome::Deleted);
    EXPECT_EQ(smtp.Messages().size(), 1u);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM saida WHERE Codigonota = 77"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM itenssaida WHERE Codigonota = 77"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM receber WHERE CodigoNota = '77'"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM caixa WHERE CodigoNota = '77'"), 0);
    EXPECT_EQ(Scalar("SELECT Quantidade FROM produto WHERE CodigoProduto = 5"), 13) << "10 + 1 + 2";
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM produto"), products) << "no row made for the missing product 999";
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM produto WHERE CodigoProduto = 999"), 0);
    // Sale 770 untouched.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM saida WHERE Codigonota = 770"), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM itenssaida WHERE Codigonota = 770"), 1);
    EXPECT_EQ(Scalar("SELECT Quantidade FROM produto WHERE CodigoProduto = 6"), 20);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Text, Ansi("Operação Concluida com Sucesso"));
    EXPECT_EQ(dialogs.Shown()[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(busyCalls, (std::vector<std::string>{"stoppable", "ended"}));
    EXPECT_EQ(logLines.back(), "Email enviado com sucesso - Cancelamento de Notas - venda 77");
}

TEST_F(SaleDeletionTest, ATriggerFailingHalfwayRollsEverythingBack) {
    test::FakeSmtpServer smtp(test::FakeSmtpConfig{});
    Load(smtp.Port());
    // The cash-book rows go after the stock, the installments and the items.
    connection.ExecSQL(
        "CREATE TRIGGER caixa_locked BEFORE DELETE ON caixa FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'caixa travado'");
    const std::string before = Snapshot();
    // The trigger's error must reach the operator.
    const std::string error = test::ErrorOf<std::exception>([&] { Delete(); });
    EXPECT_NE(error.find("caixa travado"), std::string::npos) << error;
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(dialogs.Shown().empty()) << "no success message";
    EXPECT_EQ(busyCalls, (std::vector<std::string>{"stoppable", "ended", "not stoppable", "ended"}))
        << "the second notice, that the sale is still recorded, cannot be stopped";
    // The lists show what is stored: the sale and its rows, still loaded.
    EXPECT_EQ(data->MyItensSaida.RecordCount(), 3);
    EXPECT_EQ(data->MyReceber.RecordCount(), 2);
    EXPECT_FALSE(data->MySaida.IsEmpty());
    EXPECT_EQ(data->MySaida.FieldByName("Codigonota").AsInteger(), 77);
}

TEST_F(SaleDeletionTest, AnotherRowOfTheListIsRefusedWithoutAnyMail) {
    test::FakeSmtpServer smtp(test::FakeSmtpConfig{});
    Load(smtp.Port());
    data->MySaida.Next();  // the list found 77 and 770; the details are 77's
    ASSERT_EQ(data->MySaida.FieldByName("Codigonota").AsInteger(), 770);
    const std::string before = Snapshot();
    EXPECT_EQ(Delete(), TDeleteOutcome::Refused);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(smtp.Connections(), 0);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Type, TMsgDlgType::mtWarning);
    EXPECT_TRUE(busyCalls.empty());
}

// "Cancelar" while the notice waits on the server: the delivery ends at
// once, nothing is sent, written or marked (an earlier notice's mark stays),
// and the log says the operator stopped it.
TEST_F(SaleDeletionTest, StoppedNoticeChangesNothing) {
    test::FakeSmtpConfig config;
    config.greeting = test::kSilent;
    test::FakeSmtpServer smtp(config);
    Load(smtp.Port());
    connection.ExecSQL("UPDATE saida SET cancelado = 'S' WHERE Codigonota = 77");
    const std::string before = Snapshot();
    stopWhileWaiting = true;
    EXPECT_EQ(Delete(), TDeleteOutcome::Stopped);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Cancelado(), "S");
    EXPECT_EQ(smtp.Connections(), 1);
    EXPECT_TRUE(smtp.Messages().empty());
    EXPECT_TRUE(dialogs.Shown().empty()) << "the operator asked for it: no message box";
    EXPECT_EQ(busyCalls, (std::vector<std::string>{"stoppable", "ended"}));
    ASSERT_GE(logLines.size(), 2u);
    EXPECT_EQ(logLines[logLines.size() - 2],
              "Envio do email interrompido pelo operador - Cancelamento de Notas - venda 77");
    EXPECT_EQ(logLines.back(), "Nota 77: exclusão cancelada pelo operador durante o envio do aviso; nada foi alterado");
    // The sale is still loaded: the operator can try again at once.
    EXPECT_EQ(data->LoadedSale, "77");
    EXPECT_EQ(data->MyItensSaida.RecordCount(), 3);
}

}  // namespace
}  // namespace nota
