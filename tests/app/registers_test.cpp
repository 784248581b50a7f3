// Several registers on one store: while this program cancels or deletes a
// sale, the test's own connection plays another register that sells the
// same products, or a second copy of the program works on the same sale.
// Stock must come out exact, a sale changed elsewhere must be left alone
// (and said so), lock conflicts must be retried, and the operator must be
// able to go on after a failure without restarting.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/cancellation_notice.h"
#include "app/loaded_sale.h"
#include "app/process_log.h"
#include "app/receipt_roll.h"
#include "app/sale_cancellation.h"
#include "app/sale_datasets.h"
#include "app/sale_deletion.h"
#include "app/sale_lookup.h"
#include "app/sale_questions.h"
#include "app/settings.h"
#include "core/dialogs.h"
#include "core/ui_dispatcher.h"
#include "mail/mail_sender_thread.h"
#include "register_fixture.h"
#include "store_fixture.h"
#include "support/fake_smtp_server.h"
#include "textprint/text_printer.h"
#include "support/error_of.h"

namespace nota {
namespace {

using namespace std::chrono_literals;

// Message boxes from more than one thread: recorded under a lock, answered
// with their default button.
class LockedDialogs : public TConsoleDialogService {
public:
    TModalResult ShowMessage(const TMessageRequest& request) override {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.push_back(Cp1252ToUtf8(request.Text));
        return request.DefaultButton;
    }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> texts_;
};

using test::Register;

// Sale 12: product 501 x2 and 502 x3, two installments, a cash-book entry.
// Sale 13: product 502 x1 and 501 x1, in that order. Both products start
// with 100 in stock.
class RegistersTest : public test::StoreTest {
protected:
    void SetUp() override {
        test::StoreTest::SetUp();
        if (HasFatalFailure()) return;
        SetUiDispatcher(&ui);
        connection.ExecSQL(
            "INSERT INTO configuracao (Nome) VALUES ('LOJA CENTRO');"
            "INSERT INTO saida (Codigonota, Data, Cliente, Total, Parcela, Descparcela, Tipopagamento) VALUES"
            " (12, '2024-03-06', 'MARIA', 50, 25, '2X', 'CREDIARIO'),"
            " (13, '2024-03-07', 'MARIA', 20, 20, 'A VISTA', 'DINHEIRO');"
            "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco) VALUES"
            " (12, 501, 'CAMISA', 2, 10), (12, 502, 'MEIA', 3, 10), (13, 502, 'MEIA', 1, 10),"
            " (13, 501, 'CAMISA', 1, 10);"
            "INSERT INTO receber (CodigoNota, Nome, Valor) VALUES ('12', 'MARIA', 25), ('12', 'MARIA', 25),"
            " ('13', 'MARIA', 20);"
            "INSERT INTO caixa (CodigoNota, Descricao) VALUES ('12', 'VENDA 12'), ('13', 'VENDA 13');"
            "INSERT INTO produto (CodigoProduto, Descricao, Quantidade) VALUES (501, 'CAMISA', 100),"
            " (502, 'MEIA', 100);");
        WriteIni("EMAIL1=gerente@loja.test\nCONTATO1=GERENTE\nPORTA=" + smtp.Port() + "\nSSL=0\nTLS=0\n",
                 "SMTPHOST=127.0.0.1\nSMTPREMETENTE=avisos@loja.test\nSMTPUSUARIO=ana\nSMTPSENHA=s3nha\n");
    }
    void TearDown() override {
        Pump();
        registers.clear();
        SetUiDispatcher(nullptr);
        test::StoreTest::TearDown();
    }
    Register& NewRegister() {
        registers.push_back(std::make_unique<Register>(
            ini, ::testing::TempDir() + database + "_logs" + std::to_string(registers.size())));
        return *registers.back();
    }
    // A register with sale `n` found by its number.
    Register& RegisterWith(const char* n) {
        Register& r = NewRegister();
        EXPECT_EQ(SearchByNumber(*r.data, n), TLookupOutcome::Found);
        EXPECT_EQ(r.data->LoadedSale, n);
        dialogs.Clear();
        return r;
    }
    // Runs the background notices' status events until every delivery ended.
    void Pump() {
        ASSERT_TRUE(WaitForMailSenderThreads(20000, [this] { ui.WaitAndProcess(20); }));
    }
    double Stock(int product) {
        return Scalar(std::string("SELECT Quantidade FROM produto WHERE CodigoProduto = ") + std::to_string(product));
    }
    // How much of sale `n` is left: sale row (1 if not cancelled, 2 if
    // cancelled, -1 if gone), items, installments and cash-book entries, as one text.
    std::string Left(int n) {
        const std::string s = std::to_string(n);
        return std::to_string(static_cast<int>(
                   Scalar("SELECT IF(tipopagamento = 'CANCELADO', 2, 1) FROM saida WHERE Codigonota = " + s))) +
               "/" +
               std::to_string(static_cast<int>(Scalar("SELECT COUNT(*) FROM itenssaida WHERE Codigonota = " + s))) +
               "/" +
               std::to_string(static_cast<int>(Scalar("SELECT COUNT(*) FROM receber WHERE CodigoNota = '" + s + "'"))) +
               "/" +
               std::to_string(static_cast<int>(Scalar("SELECT COUNT(*) FROM caixa WHERE CodigoNota = '" + s + "'")));
    }
    // Sale 12 as the fixture made it, whatever an earlier case did to it.
    void RestoreSale12() {
        connection.ExecSQL(
            "DELETE FROM saida WHERE Codigonota = 12; DELETE FROM itenssaida WHERE Codigonota = 12;"
            "DELETE FROM receber WHERE CodigoNota = '12'; DELETE FROM caixa WHERE CodigoNota = '12';"
            "INSERT INTO saida (Codigonota, Data, Cliente, Total, Parcela, Descparcela, Tipopagamento) VALUES"
            " (12, '2024-03-06', 'MARIA', 50, 25, '2X', 'CREDIARIO');"
            "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco) VALUES"
            " (12, 501, 'CAMISA', 2, 10), (12, 502, 'MEIA', 3, 10);"
            "INSERT INTO receber (CodigoNota, Nome, Valor) VALUES ('12', 'MARIA', 25), ('12', 'MARIA', 25);"
            "INSERT INTO caixa (CodigoNota, Descricao) VALUES ('12', 'VENDA 12')");
    }
    // The other register sells one unit of `product` in a transaction it
    // commits `holdFor` after taking the row, on a thread of its own.
    std::thread SellWhileHolding(int product, std::chrono::milliseconds holdFor) {
        connection.ExecSQL("START TRANSACTION");
        connection.ExecSQL(std::string("UPDATE produto SET Quantidade = Quantidade - 1 WHERE CodigoProduto = ") +
                           std::to_string(product));
        return std::thread([this, holdFor] {
            std::this_thread::sleep_for(holdFor);
            connection.ExecSQL("COMMIT");
        });
    }

    TQueuedUiDispatcher ui;
    LockedDialogs dialogs;
    TDialogServiceScope scope{dialogs};
    test::FakeSmtpServer smtp{test::FakeSmtpConfig{}};
    std::vector<std::unique_ptr<Register>> registers;
};

const char kChanged[] = "A venda 12 foi alterada em outro terminal. Pesquise a nota novamente.";

// Two copies of the program in one process keep apart: each asks its own
// operator through its own dialogs and names its own operator in its log.
TEST_F(RegistersTest, EachRegisterAsksAndNamesItsOwnOperator) {
    TScriptedDialogService anaAsked, biaAsked;
    Register ana(ini, ::testing::TempDir() + database + "_logs_ana", "ANA", anaAsked);
    Register bia(ini, ::testing::TempDir() + database + "_logs_bia", "BIA", biaAsked);
    ASSERT_EQ(SearchByNumber(*ana.data, "12"), TLookupOutcome::Found);
    ASSERT_EQ(SearchByNumber(*bia.data, "13"), TLookupOutcome::Found);
    anaAsked.Answer(mrYes);
    biaAsked.Answer(mrYes);

    EXPECT_TRUE(DeleteDetailRow(*ana.data, TDetailList::Items, *ana.log));
    EXPECT_TRUE(DeleteDetailRow(*bia.data, TDetailList::Installments, *bia.log));
    ASSERT_EQ(anaAsked.Shown().size(), 1u);
    EXPECT_EQ(Cp1252ToUtf8(anaAsked.Shown()[0].Text).rfind("Excluir o item ", 0), 0u);
    ASSERT_EQ(biaAsked.Shown().size(), 1u);
    EXPECT_EQ(Cp1252ToUtf8(biaAsked.Shown()[0].Text).rfind("Excluir a parcela ", 0), 0u);
    EXPECT_TRUE(dialogs.Texts().empty()) << "nothing went to the process-wide service";
    EXPECT_EQ(ana.Logged("operador ANA"), 1);
    EXPECT_EQ(ana.Logged("operador BIA"), 0);
    EXPECT_EQ(bia.Logged("operador BIA"), 1);
    EXPECT_EQ(bia.Logged("operador ANA"), 0);
    EXPECT_EQ(Left(12), "1/1/2/1");
    EXPECT_EQ(Left(13), "1/2/0/1");
}

// Another register sells the sale's products before or during the action:
// its sale is never overwritten.
TEST_F(RegistersTest, StockStaysExactWhatEverAnotherRegisterSells) {
    struct Case {
        const char* name;
        bool deletion;
        bool whileRunning;  // the other sale holds product 502 until after the action started
    };
    for (const Case& c : {Case{"cancel, committed sale", false, false}, Case{"cancel, sale in progress", false, true},
                          Case{"delete, committed sale", true, false}, Case{"delete, sale in progress", true, true}}) {
        SCOPED_TRACE(c.name);
        connection.ExecSQL("UPDATE produto SET Quantidade = 100");
        RestoreSale12();
        Register& r = RegisterWith("12");
        std::thread other;
        if (c.whileRunning)
            other = SellWhileHolding(502, 1500ms);
        else
            connection.ExecSQL("UPDATE produto SET Quantidade = Quantidade - 1 WHERE CodigoProduto IN (501, 502)");
        const auto t0 = std::chrono::steady_clock::now();
        if (c.deletion)
            EXPECT_EQ(r.Delete(), TDeleteOutcome::Deleted);
        else
            EXPECT_EQ(r.Cancel(), TCancelOutcome::Cancelled);
        if (other.joinable()) {
            EXPECT_GE(std::chrono::steady_clock::now() - t0, 1000ms) << "the action waited for the other sale";
            other.join();
        }
        EXPECT_EQ(Stock(501), c.whileRunning ? 102 : 101);
        EXPECT_EQ(Stock(502), 102);
        EXPECT_EQ(Left(12), c.deletion ? "-1/0/0/0" : "2/0/0/0");
        Pump();
    }
}

// The sale changed at another register after this one found it: nothing
// is written, no notice goes out, the operator is told to search again.
TEST_F(RegistersTest, SaleChangedElsewhereIsLeftAlone) {
    struct Case {
        const char* name;
        const char* elsewhere;
    };
    for (const Case& c : {
             Case{"cancelled", "UPDATE saida SET tipopagamento = 'CANCELADO' WHERE Codigonota = 12"},
             Case{"deleted", "DELETE FROM saida WHERE Codigonota = 12"},
             Case{"an item's quantity changed", "UPDATE itenssaida SET Qt = 5 WHERE Codigonota = 12 AND Qt = 2"},
             Case{"an item added", "INSERT INTO itenssaida (Codigonota, Codigoproduto, Qt) VALUES (12, 501, 1)"},
             Case{"an installment paid", "UPDATE receber SET DataQuitacao = '2024-04-01' WHERE CodigoNota = '12'"},
         }) {
        for (const bool deletion : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (deletion ? ", delete" : ", cancel"));
            Register& r = RegisterWith("12");
            const size_t mails = smtp.Messages().size();
            connection.ExecSQL(c.elsewhere);
            const std::string changed = std::to_string(Stock(501)) + std::to_string(Stock(502)) + Left(12);
            if (deletion)
                EXPECT_EQ(r.Delete(), TDeleteOutcome::ChangedElsewhere);
            else
                EXPECT_EQ(r.Cancel(), TCancelOutcome::ChangedElsewhere);
            EXPECT_EQ(std::to_string(Stock(501)) + std::to_string(Stock(502)) + Left(12), changed);
            EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{kChanged});
            EXPECT_EQ(smtp.Messages().size(), mails) << "no notice";
            EXPECT_EQ(r.data->LoadedSale, "") << "nothing left to act on until a new search";
            RestoreSale12();
        }
    }
}

// Two copies of the program cancel the same sale at the same moment, on
// tables with and without transactions: one wins, the stock goes back once.
TEST_F(RegistersTest, TwoCancellationsOfOneSaleOneWins) {
    for (const bool transactional : {true, false}) {
        SCOPED_TRACE(transactional ? "InnoDB" : "MyISAM");
        if (!transactional)
            for (const char* t : {"saida", "itenssaida", "receber", "caixa", "produto"})
                connection.ExecSQL(std::string("ALTER TABLE ") + t + " ENGINE = MyISAM");
        connection.ExecSQL("UPDATE produto SET Quantidade = 100");
        Register& a = RegisterWith("12");
        Register& b = RegisterWith("12");
        TCancelOutcome ra{}, rb{};
        std::thread ta([&] { ra = a.Cancel(); });
        std::thread tb([&] { rb = b.Cancel(); });
        ta.join();
        tb.join();
        EXPECT_EQ((ra == TCancelOutcome::Cancelled) + (rb == TCancelOutcome::Cancelled), 1);
        EXPECT_EQ((ra == TCancelOutcome::ChangedElsewhere) + (rb == TCancelOutcome::ChangedElsewhere), 1);
        EXPECT_EQ(Stock(501), 102);
        EXPECT_EQ(Stock(502), 103);
        EXPECT_EQ(Left(12), "2/0/0/0");
        Pump();
        EXPECT_EQ(smtp.Messages().size(), transactional ? 1u : 2u);
        RestoreSale12();
    }
}

// Sales 20 and 30 share products 501 and 509 in opposite order. The
// trigger holds the first register to update a product until the other
// holds its own first product too (named locks are seen across
// transactions at once), so both then ask for the product the other holds
// and the server must break a deadlock however late one thread starts on a
// busy machine. Both end, the stock exact.
// Sale 25 and product 505 lie between them, so that neither register's
// locks reach the other's rows through the index.
TEST_F(RegistersTest, DeadlockBetweenTwoCancellationsIsRetried) {
    connection.ExecSQL(
        "INSERT INTO saida (Codigonota, Cliente, Tipopagamento) VALUES (20, 'ANA', 'DINHEIRO'),"
        " (25, 'BIA', 'DINHEIRO'), (30, 'CAIO', 'DINHEIRO');"
        "INSERT INTO itenssaida (Codigonota, Codigoproduto, Qt) VALUES (20, 501, 1), (20, 509, 1), (25, 505, 1),"
        " (30, 509, 2), (30, 501, 2);"
        "INSERT INTO receber (CodigoNota, Valor) VALUES ('20', 1), ('25', 1), ('30', 1);"
        "INSERT INTO caixa (CodigoNota) VALUES ('20'), ('25'), ('30');"
        "INSERT INTO produto (CodigoProduto, Quantidade) VALUES (505, 100), (509, 100);"
        "CREATE TRIGGER produto_lento BEFORE UPDATE ON produto FOR EACH ROW BEGIN"
        "  DECLARE voltas INT DEFAULT 0;"
        "  IF GET_LOCK(CONCAT(DATABASE(), '.primeiro'), 0) = 1 THEN"
        "    WHILE IS_USED_LOCK(CONCAT(DATABASE(), '.segundo')) IS NULL AND voltas < 400 DO"
        "      SET voltas = voltas + 1;"
        "      SET @espera = SLEEP(0.05);"
        "    END WHILE;"
        "  ELSE"
        "    SET @espera = GET_LOCK(CONCAT(DATABASE(), '.segundo'), 0);"
        "  END IF;"
        " END");
    Register& a = RegisterWith("20");
    Register& b = RegisterWith("30");
    TCancelOutcome ra{}, rb{};
    std::thread ta([&] { ra = a.Cancel(); });
    std::thread tb([&] { rb = b.Cancel(); });
    ta.join();
    tb.join();
    EXPECT_EQ(ra, TCancelOutcome::Cancelled);
    EXPECT_EQ(rb, TCancelOutcome::Cancelled);
    EXPECT_EQ(Stock(501), 103);
    EXPECT_EQ(Stock(509), 103);
    EXPECT_EQ(Stock(505), 100);
    EXPECT_EQ(Left(20), "2/0/0/0");
    EXPECT_EQ(Left(30), "2/0/0/0");
    EXPECT_EQ(Left(25), "1/1/1/1");
    EXPECT_TRUE(a.Logged("(erro 1213), nova tentativa 2 de 4") || b.Logged("(erro 1213), nova tentativa 2 de 4"))
        << "the process log says a deadlock was retried";
}

// A lock held longer than the server waits (1205) is retried; when it is
// held through every attempt, the error reaches the operator and nothing
// is written.
TEST_F(RegistersTest, LockWaitTimeOutIsRetriedThenReported) {
    Register& r = RegisterWith("12");
    r.dm->MyConnection1.ExecSQL("SET SESSION innodb_lock_wait_timeout = 1");
    std::thread other = SellWhileHolding(502, 1500ms);
    EXPECT_EQ(r.Cancel(), TCancelOutcome::Cancelled);
    other.join();
    EXPECT_TRUE(r.Logged("(erro 1205), nova tentativa 2 de 4"));
    EXPECT_EQ(Stock(502), 102);

    Register& s = RegisterWith("13");
    s.dm->MyConnection1.ExecSQL("SET SESSION innodb_lock_wait_timeout = 1");
    connection.ExecSQL("START TRANSACTION");
    connection.ExecSQL("SELECT * FROM produto WHERE CodigoProduto = 502 FOR UPDATE");
    try {
        s.Cancel();
        ADD_FAILURE() << "a lock held through every attempt must be reported";
    } catch (const EMyError& e) {
        EXPECT_EQ(e.ErrorCode(), 1205);
    }
    connection.ExecSQL("ROLLBACK");
    EXPECT_EQ(Left(13), "1/2/1/1");
    EXPECT_EQ(Stock(501), 102);
}

// The deletion notice went out and the writes then failed: cancelado goes
// back to what it was, and a second notice tells the same recipients.
TEST_F(RegistersTest, DeletionUndoneAfterItsNoticeIsPutBackAndReported) {
    for (const char* previous : {"NULL", "'N'"}) {
        SCOPED_TRACE(previous);
        connection.ExecSQL(std::string("UPDATE saida SET cancelado = ") + previous + " WHERE Codigonota = 12");
        connection.ExecSQL("DROP TRIGGER IF EXISTS caixa_travado");
        connection.ExecSQL(
            "CREATE TRIGGER caixa_travado BEFORE DELETE ON caixa FOR EACH ROW "
            "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'caixa travado'");
        const size_t mails = smtp.Messages().size();
        Register& r = RegisterWith("12");
        // The failed deletion must reach the operator.
        const std::string text = Cp1252ToUtf8(test::ErrorOf<std::exception>([&] { r.Delete(); }));
        EXPECT_NE(text.find("O aviso de exclusão da venda 12 foi enviado, mas a exclusão foi desfeita"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("caixa travado"), std::string::npos) << text;
        EXPECT_EQ(Left(12), "1/2/2/1");
        EXPECT_EQ(Stock(501), 100);
        TMyQuery q;
        q.SetConnection(&connection);
        q.SQL().SetText("SELECT cancelado FROM saida WHERE Codigonota = 12");
        q.Open();
        if (std::string(previous) == "NULL")
            EXPECT_TRUE(q.Fields()[0]->IsNull());
        else
            EXPECT_EQ(q.Fields()[0]->AsString(), "N");
        ASSERT_EQ(smtp.Messages().size(), mails + 2) << "the deletion notice, then the one that undoes it";
        EXPECT_TRUE(r.Logged("Nota 12: o aviso de exclusão foi enviado, mas a exclusão foi desfeita - "));
        EXPECT_EQ(r.Lines().back(), "Email enviado com sucesso - Cancelamento de Notas");
    }
}

TEST_F(RegistersTest, UndoneDeletionNoticeSaysTheSaleIsStillRecorded) {
    TMailSender m;
    TNoticeValues v;
    v.Sale = 12;
    v.SaleNumber = "12";
    OpenStore();
    ComposeNotice(m, TNoticeKind::DeletionUndone, v, TNoticeContext{app->Settings(), "LOJA", "MARIA"});
    EXPECT_EQ(m.Tag, 0) << "its delivery marks no sale";
    ASSERT_GE(m.TextBody.size(), 3u);
    EXPECT_EQ(
        Cp1252ToUtf8(m.TextBody[2]).rfind("A exclusão da venda 12 NÃO foi concluída: a venda continua registrada", 0),
        0u);
    EXPECT_EQ(m.Header().ToList.size(), 1u);
}

// Selecting another sale in the list loads its details; the actions then
// act on it and never on the first sale found.
TEST_F(RegistersTest, DetailsFollowTheSelectedSale) {
    // The customer search selects details by the number as a text, and so
    // does following the list after it.
    Register& s = NewRegister();
    ASSERT_EQ(SearchByCustomer(*s.data, "MARIA"), TLookupOutcome::Found);
    EXPECT_NE(s.data->MyItensSaida.SQL().Text().find("LIKE('" + s.data->LoadedSale + "')"), std::string::npos);
    s.data->MySaida.Next();
    ASSERT_TRUE(FollowSaleList(*s.data));
    EXPECT_NE(s.data->MyItensSaida.SQL().Text().find("LIKE('" + s.data->LoadedSale + "')"), std::string::npos);

    Register& r = NewRegister();
    ASSERT_EQ(SearchByNumber(*r.data, "1"), TLookupOutcome::Found);
    EXPECT_EQ(r.data->LoadedSale, "12");
    EXPECT_FALSE(FollowSaleList(*r.data)) << "already the loaded sale";
    r.data->MySaida.Next();
    ASSERT_TRUE(FollowSaleList(*r.data));
    EXPECT_EQ(r.data->LoadedSale, "13");
    EXPECT_EQ(r.data->MyItensSaida.RecordCount(), 2);
    EXPECT_EQ(r.data->MyReceber.RecordCount(), 1);
    EXPECT_EQ(r.Cancel(), TCancelOutcome::Cancelled);
    EXPECT_EQ(Left(13), "2/0/0/0");
    EXPECT_EQ(Left(12), "1/2/2/1");
    EXPECT_EQ(Stock(501), 101);
    EXPECT_EQ(Stock(502), 101);
}

// The link to the server is killed under a loaded sale: the action says the
// connection was lost and changes nothing; the next one logs in again and
// works without a new search.
TEST_F(RegistersTest, LostConnectionThenTheRetriedActionWorks) {
    for (const bool deletion : {false, true}) {
        SCOPED_TRACE(deletion ? "delete" : "cancel");
        Register& r = RegisterWith(deletion ? "13" : "12");
        TMyQuery id;
        id.SetConnection(&r.dm->MyConnection1);
        id.SQL().SetText("SELECT CONNECTION_ID()");
        id.Open();
        connection.ExecSQL(std::string("KILL ") + id.Fields()[0]->AsString());
        const std::string before = std::to_string(Stock(501)) + std::to_string(Stock(502));
        // The lost link must be reported.
        const std::string error = Cp1252ToUtf8(test::ErrorOf<std::exception>([&] {
            if (deletion)
                r.Delete();
            else
                r.Cancel();
        }));
        EXPECT_NE(error.find("A conexão com o servidor foi perdida"), std::string::npos) << error;
        EXPECT_EQ(std::to_string(Stock(501)) + std::to_string(Stock(502)), before);
        dialogs.Clear();
        if (deletion) {
            EXPECT_EQ(r.Delete(), TDeleteOutcome::Deleted);
            EXPECT_EQ(Scalar("SELECT COUNT(*) FROM saida WHERE Codigonota = 13"), 0);
        } else {
            EXPECT_EQ(r.Cancel(), TCancelOutcome::Cancelled);
            EXPECT_EQ(Left(12), "2/0/0/0");
        }
        EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Operação Concluida com Sucesso"});
        Pump();
    }
    EXPECT_EQ(Stock(501), 103);
    EXPECT_EQ(Stock(502), 104);
}

// The receipt roll after a failure while it is built: the job is aborted,
// so the next reprint opens a job as usual.
TEST_F(RegistersTest, ReceiptRollAfterAFailureWorksAgain) {
    Register& r = RegisterWith("12");
    TTextPrinter printer;
    TMyTable missing;
    missing.SetConnection(&r.dm->MyConnection1);
    missing.SetTableName("tabela_que_nao_existe");
    TReceiptSources broken{r.dm->tbConfiguracao, r.data->MySaida, r.data->MyReceber, r.data->MyItensSaida, &missing};
    EXPECT_ANY_THROW((void)BuildReceiptRoll(printer, broken));
    TReceiptSources sources{r.dm->tbConfiguracao, r.data->MySaida, r.data->MyReceber, r.data->MyItensSaida, nullptr};
    ASSERT_TRUE(BuildReceiptRoll(printer, sources)) << "the engine is free again";
    EXPECT_TRUE(printer.Abortar());
}

}  // namespace
}  // namespace nota
