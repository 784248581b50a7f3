// A store chain on a cluster of three synchronous database nodes: registers
// of different stores work through different nodes at the same time, and a
// node may die under a register. Stock must come out exact on every node,
// a sale cancelled at two stores at once must be cancelled once, and a
// cancellation cut by a dying node must be either whole or not started.
//
// These run only against the private cluster of scripts/cluster.sh
// (scripts/cluster_tests.sh starts it and exports NOTA_CLUSTER_PORTS and
// NOTA_CLUSTER_DIR); without it they are skipped.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cancellation_notice.h"
#include "app/process_log.h"
#include "app/sale_cancellation.h"
#include "app/sale_datasets.h"
#include "app/sale_lookup.h"
#include "app/settings.h"
#include "core/dialogs.h"
#include "core/ui_dispatcher.h"
#include "mail/mail_sender_thread.h"
#include "register_fixture.h"
#include "store_fixture.h"
#include "support/fake_smtp_server.h"

namespace nota {
namespace {

using namespace std::chrono_literals;

std::vector<int> ClusterPorts() {
    std::vector<int> ports;
    const char* v = std::getenv("NOTA_CLUSTER_PORTS");
    if (v == nullptr) return ports;
    std::istringstream in(v);
    for (int p; in >> p;) ports.push_back(p);
    return ports;
}

class LockedDialogs : public TConsoleDialogService {
public:
    TModalResult ShowMessage(const TMessageRequest& request) override {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.push_back(Cp1252ToUtf8(request.Text));
        return request.DefaultButton;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> texts_;
};

using test::Register;

constexpr int kStartStock = 1000;

// Joins a thread however the test leaves its scope (a failed assertion
// returns early), after `stop` tells it to end.
struct Joining {
    std::thread& thread;
    std::function<void()> stop;
    ~Joining() {
        if (stop) stop();
        if (thread.joinable()) thread.join();
    }
};

class ClusterTest : public test::StoreTest {
protected:
    void SetUp() override {
        ports = ClusterPorts();
        if (ports.size() != 3) GTEST_SKIP() << "no cluster (scripts/cluster_tests.sh runs these)";
        test::StoreTest::SetUp();
        if (HasFatalFailure()) return;
        SetUiDispatcher(&ui);
        connection.ExecSQL(
            "INSERT INTO configuracao (Nome) VALUES ('LOJA CENTRO');"
            "INSERT INTO produto (CodigoProduto, Descricao, Quantidade) VALUES (501, 'CAMISA', 1000),"
            " (502, 'MEIA', 1000), (503, 'BONE', 1000)");
    }
    void TearDown() override {
        if (ports.size() != 3) return;
        if (!registers.empty()) {
            EXPECT_TRUE(WaitForMailSenderThreads(20000, [this] { ui.WaitAndProcess(20); }));
        }
        registers.clear();
        SetUiDispatcher(nullptr);
        test::StoreTest::TearDown();
    }

    // Sales `first`.. `first + count - 1`: 1 x 501, 2 x 502, 1 x 503 each,
    // an installment and a cash-book entry.
    void AddSales(int first, int count) {
        std::string sql;
        for (int n = first; n < first + count; ++n) {
            const std::string s = std::to_string(n);
            sql +=
                "INSERT INTO saida (Codigonota, Data, Cliente, Total, Parcela, Descparcela, Tipopagamento) VALUES (" +
                s +
                ", '2024-03-06', 'MARIA', 40, 40, 'A VISTA', 'DINHEIRO');"
                "INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco) VALUES (" +
                s + ", 501, 'CAMISA', 1, 10), (" + s + ", 502, 'MEIA', 2, 10), (" + s +
                ", 503, 'BONE', 1, 10);"
                "INSERT INTO receber (CodigoNota, Nome, Valor) VALUES ('" +
                s +
                "', 'MARIA', 40);"
                "INSERT INTO caixa (CodigoNota, Descricao) VALUES ('" +
                s + "', 'VENDA " + s + "');";
        }
        connection.ExecSQL(sql);
    }

    // A register whose SERVIDOR lists the nodes at `order` (indexes into ports).
    Register& RegisterOn(const std::vector<int>& order) {
        std::string servers;
        for (int i : order)
            servers += (servers.empty() ? "" : ", ") + std::string("127.0.0.1:") + std::to_string(ports[i]);
        const std::string path = ini + std::to_string(registers.size());
        std::ofstream(path)
            << "[LOCAL]\nPORTA=" << ports[0] << "\nSERVIDOR=" << servers << "\nBANCO=" << database
            << "\n[GERAL]\nEMAIL1=gerente@loja.test\nCONTATO1=GERENTE\nPORTA=" << smtp.Port()
            << "\nSSL=0\nTLS=0\n[CANCELAMENTO]\nDBUSUARIO=" << env.User << "\nDBSENHA=" << env.Password
            << "\nSMTPHOST=127.0.0.1\nSMTPREMETENTE=avisos@loja.test\nSMTPUSUARIO=ana\nSMTPSENHA=s3nha\n";
        registers.push_back(std::make_unique<Register>(
            path, ::testing::TempDir() + database + "_logs" + std::to_string(registers.size())));
        return *registers.back();
    }

    // A connection of the test's own to node `i`, reads waiting for the cluster.
    std::unique_ptr<TMyConnection> NodeConnection(int i) {
        auto c = std::make_unique<TMyConnection>();
        c->SetServer("127.0.0.1");
        c->SetPort(ports[i]);
        c->SetUsername(env.User);
        c->SetPassword(env.Password);
        c->SetDatabase(database);
        c->Options.ClusterSyncWait = 1;
        c->Open();
        return c;
    }
    static double ScalarOn(TMyConnection& c, const std::string& sql) {
        TMyQuery q;
        q.SetConnection(&c);
        q.SQL().SetText(sql);
        q.Open();
        return q.IsEmpty() ? -1 : q.Fields()[0]->AsFloat();
    }
    // Sale `n` as left on a node: "2/0/0/0" is cancelled whole, "1/3/1/1" untouched.
    static std::string LeftOn(TMyConnection& c, int n) {
        const std::string s = std::to_string(n);
        auto count = [&](const std::string& sql) { return std::to_string(static_cast<int>(ScalarOn(c, sql))); };
        return count("SELECT IF(tipopagamento = 'CANCELADO', 2, 1) FROM saida WHERE Codigonota = " + s) + "/" +
               count("SELECT COUNT(*) FROM itenssaida WHERE Codigonota = " + s) + "/" +
               count("SELECT COUNT(*) FROM receber WHERE CodigoNota = '" + s + "'") + "/" +
               count("SELECT COUNT(*) FROM caixa WHERE CodigoNota = '" + s + "'");
    }
    // Every node's stock of 501, 502 and 503.
    void ExpectStockOnEveryNode(const std::vector<double>& expected, const std::vector<int>& nodes = {0, 1, 2}) {
        for (int i : nodes) {
            SCOPED_TRACE("node " + std::to_string(i + 1));
            std::unique_ptr<TMyConnection> c = NodeConnection(i);
            for (int p = 0; p < 3; ++p)
                EXPECT_EQ(
                    ScalarOn(*c, "SELECT Quantidade FROM produto WHERE CodigoProduto = " + std::to_string(501 + p)),
                    expected[p])
                    << "product " << 501 + p;
        }
    }

    std::vector<int> ports;
    TQueuedUiDispatcher ui;
    LockedDialogs dialogs;
    TDialogServiceScope scope{dialogs};
    test::FakeSmtpServer smtp{test::FakeSmtpConfig{}};
    std::vector<std::unique_ptr<Register>> registers;
};

// Another store sells the same three products through node 2 in a loop,
// one unit per transaction, while this register cancels a series of sales
// through node 1. The nodes certify each other's writes: whichever loses is
// rolled back and repeated, and in the end every node holds the same exact
// stock.
TEST_F(ClusterTest, CancellationsOnOneNodeWhileAnotherNodeSells) {
    constexpr int kSales = 15;
    AddSales(100, kSales);
    Register& r = RegisterOn({0});

    std::atomic<bool> stop{false};
    std::atomic<int> sold[3] = {0, 0, 0};
    std::atomic<int> conflicts{0};
    std::string sellerError;
    std::unique_ptr<TMyConnection> seller = NodeConnection(1);
    std::thread other([&] {
        for (int k = 0; !stop; ++k) {
            const int p = k % 3;
            try {
                seller->ExecSQL("START TRANSACTION");
                seller->ExecSQL("UPDATE produto SET Quantidade = Quantidade - 1 WHERE CodigoProduto = " +
                                std::to_string(501 + p));
                seller->ExecSQL("COMMIT");
                ++sold[p];
                // A busy store: a sale of one of these products every few
                // tens of milliseconds, far more than real tills ring up.
                std::this_thread::sleep_for(25ms);
            } catch (const EMyError& e) {
                // Lost to a cancellation on the other node: not sold.
                if (e.ErrorCode() != 1213) {
                    sellerError = e.what();
                    return;
                }
                ++conflicts;
                try {
                    seller->ExecSQL("ROLLBACK");
                } catch (const EMyError&) {}
            }
        }
    });
    Joining joinOther{other, [&] { stop = true; }};
    // The other store is selling before the first cancellation starts.
    for (int i = 0; i < 500 && sold[0] + sold[1] + sold[2] < 5; ++i) std::this_thread::sleep_for(10ms);
    const int soldBefore = sold[0] + sold[1] + sold[2];
    EXPECT_GE(soldBefore, 5) << sellerError;

    for (int n = 100; n < 100 + kSales; ++n) {
        SCOPED_TRACE("sale " + std::to_string(n));
        ASSERT_EQ(SearchByNumber(*r.data, std::to_string(n)), TLookupOutcome::Found);
        try {
            EXPECT_EQ(r.Cancel(), TCancelOutcome::Cancelled);
        } catch (const std::exception& e) {
            for (const std::string& l : r.Lines()) std::printf("  log: %s\n", l.c_str());
            FAIL() << e.what();
        }
    }
    const int soldWhileCancelling = sold[0] + sold[1] + sold[2];
    stop = true;
    other.join();
    EXPECT_EQ(sellerError, "");
    EXPECT_GT(soldWhileCancelling, soldBefore);

    ExpectStockOnEveryNode({double(kStartStock - sold[0] + kSales), double(kStartStock - sold[1] + 2 * kSales),
                            double(kStartStock - sold[2] + kSales)});
    std::unique_ptr<TMyConnection> node3 = NodeConnection(2);
    for (int n = 100; n < 100 + kSales; ++n) EXPECT_EQ(LeftOn(*node3, n), "2/0/0/0") << "sale " << n;
    std::printf(
        "[ cluster  ] other store sold %d units, %d of its sales lost to certification; "
        "cancellation retries: %d\n",
        soldWhileCancelling, conflicts.load(), r.Logged("nova tentativa"));
}

// Two stores cancel the same sale at the same moment through two nodes.
// Row locks do not reach across nodes, so both may get as far as the
// commit; the cluster lets one through, the other is rolled back, runs
// again, and finds the sale cancelled.
TEST_F(ClusterTest, SameSaleCancelledThroughTwoNodesAtOnceIsCancelledOnce) {
    constexpr int kRounds = 3;
    AddSales(200, kRounds);
    for (int round = 0; round < kRounds; ++round) {
        const int n = 200 + round;
        SCOPED_TRACE("sale " + std::to_string(n));
        Register& a = RegisterOn({0});
        Register& b = RegisterOn({1});
        ASSERT_EQ(SearchByNumber(*a.data, std::to_string(n)), TLookupOutcome::Found);
        ASSERT_EQ(SearchByNumber(*b.data, std::to_string(n)), TLookupOutcome::Found);
        TCancelOutcome ra{}, rb{};
        std::string ea, eb;
        std::thread ta([&] {
            try {
                ra = a.Cancel();
            } catch (const std::exception& e) {
                ea = e.what();
            }
        });
        std::thread tb([&] {
            try {
                rb = b.Cancel();
            } catch (const std::exception& e) {
                eb = e.what();
            }
        });
        ta.join();
        tb.join();
        EXPECT_EQ(ea, "");
        EXPECT_EQ(eb, "");
        EXPECT_EQ((ra == TCancelOutcome::Cancelled) + (rb == TCancelOutcome::Cancelled), 1);
        EXPECT_EQ((ra == TCancelOutcome::ChangedElsewhere) + (rb == TCancelOutcome::ChangedElsewhere), 1);
        const double back = round + 1;
        ExpectStockOnEveryNode({kStartStock + back, kStartStock + 2 * back, kStartStock + back});
        for (int i = 0; i < 3; ++i) EXPECT_EQ(LeftOn(*NodeConnection(i), n), "2/0/0/0") << "node " << i + 1;
    }
}

// The node a register works through is killed in the middle of a series of
// cancellations. The register says the link was lost; repeating the action
// logs in to the next node of its list and goes on. Every sale ends
// cancelled whole, and the stock went back exactly once per sale.
TEST_F(ClusterTest, NodeInUseKilledDuringSeriesLosesNothing) {
    const char* dir = std::getenv("NOTA_CLUSTER_DIR");
    ASSERT_NE(dir, nullptr);
    std::ifstream pidFile(std::string(dir) + "/pids/node3");
    pid_t pid = 0;
    ASSERT_TRUE(pidFile >> pid);
    constexpr int kSales = 10;
    AddSales(300, kSales);
    // A slow stock update widens each cancellation's transaction, so the
    // kill lands inside one of them rather than between two.
    connection.ExecSQL("CREATE TRIGGER produto_lento BEFORE UPDATE ON produto FOR EACH ROW SET @espera = SLEEP(0.2)");
    Register& r = RegisterOn({2, 0, 1});
    ASSERT_EQ(r.dm->MyConnection1.ServerInUse(), "127.0.0.1:" + std::to_string(ports[2]));

    std::atomic<int> started{0};
    std::atomic<bool> killed{false};
    std::atomic<bool> abandon{false};
    std::thread killer([&] {
        for (int i = 0; i < 3000 && started < 4 && !abandon; ++i) std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(300ms);
        if (!abandon) killed = ::kill(pid, SIGKILL) == 0;
    });
    Joining joinKiller{killer, [&] { abandon = true; }};
    int lostLinks = 0;
    for (int n = 300; n < 300 + kSales; ++n) {
        SCOPED_TRACE("sale " + std::to_string(n));
        bool searched = false;
        bool done = false;
        for (int attempt = 0; attempt < 6 && !done; ++attempt) {
            try {
                if (!searched) {
                    ASSERT_EQ(SearchByNumber(*r.data, std::to_string(n)), TLookupOutcome::Found);
                    searched = true;
                }
                ++started;
                const TCancelOutcome outcome = r.Cancel();
                // Changed elsewhere only when the lost link hid a commit
                // that went through: the sale is cancelled either way.
                EXPECT_TRUE(outcome == TCancelOutcome::Cancelled ||
                            (lostLinks > 0 && outcome == TCancelOutcome::ChangedElsewhere));
                done = true;
            } catch (const EMyError& e) {
                ++lostLinks;
                EXPECT_NE(std::string(e.what()).find("perdida"), std::string::npos) << e.what();
            }
        }
        EXPECT_TRUE(done);
    }
    abandon = true;
    killer.join();
    std::printf("[ cluster  ] node 3 killed; %d action(s) met the lost link; now on %s\n", lostLinks,
                r.dm->MyConnection1.ServerInUse().c_str());
    ASSERT_TRUE(killed);
    EXPECT_GE(lostLinks, 1);
    EXPECT_NE(r.dm->MyConnection1.ServerInUse(), "127.0.0.1:" + std::to_string(ports[2]));

    ExpectStockOnEveryNode(
        {double(kStartStock + kSales), double(kStartStock + 2 * kSales), double(kStartStock + kSales)}, {0, 1});
    std::unique_ptr<TMyConnection> node1 = NodeConnection(0);
    for (int n = 300; n < 300 + kSales; ++n) EXPECT_EQ(LeftOn(*node1, n), "2/0/0/0") << "sale " << n;

    // The node joins again for whatever runs after.
    const std::string restart = "bash '" + std::string(NOTA_SOURCE_DIR) + "/scripts/cluster.sh' start >/dev/null";
    EXPECT_EQ(std::system(restart.c_str()), 0);
}

}  // namespace
}  // namespace nota
