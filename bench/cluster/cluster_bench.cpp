// A store chain's register on a cluster against one on a single server.
//
// 1. Cancellations per second: one register cancels a series of sales while
//    another store sells the same three products in a loop, one unit per
//    transaction. On the cluster the register works through node 1 and the
//    other store through node 2; the peer is the same run with both on one
//    server. The stock is checked exact at the end of each run. Columns:
//    the other store's units sold and its sales lost to a conflict (rolled
//    back, not counted as sold), the module's own automatic retries of a
//    cancellation, and the cancellations that still lost after every retry
//    and were run again, as the operator would on the error.
// 2. Moving to another node: the node the register works through is killed
//    between two cancellations; measured is the time from the kill to the
//    first cancellation that completes through another node (the action
//    that meets the lost link included), and how many actions met it.
//
// Run through bench/cluster/run.sh, which starts the servers.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cancellation_notice.h"
#include "app/data_module.h"
#include "app/process_log.h"
#include "app/sale_cancellation.h"
#include "app/sale_datasets.h"
#include "app/sale_lookup.h"
#include "app/app_context.h"
#include "core/dialogs.h"
#include "core/locale.h"
#include "core/ui_dispatcher.h"
#include "db/db.h"
#include "mail/mail_sender_thread.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kDatabase = "bench_cluster";
constexpr int kStartStock = 1000000;

std::string Env(const char* name, const char* fallback = "") {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "cluster_bench: %s\n", what.c_str());
    std::exit(1);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Die("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Answers every question with its default and keeps nothing: no box opens.
class SilentDialogs : public nota::TConsoleDialogService {
public:
    nota::TModalResult ShowMessage(const nota::TMessageRequest& request) override { return request.DefaultButton; }
};

std::unique_ptr<nota::TMyConnection> Connect(int port, const std::string& database, bool waitForCluster) {
    auto c = std::make_unique<nota::TMyConnection>();
    c->SetServer("127.0.0.1");
    c->SetPort(port);
    c->SetUsername(Env("NOTA_DB_USER", "root"));
    c->SetPassword(Env("NOTA_DB_PASSWORD", "nota"));
    if (!database.empty()) c->SetDatabase(database);
    if (waitForCluster) c->Options.ClusterSyncWait = 1;
    c->Open();
    return c;
}

double Scalar(nota::TMyConnection& c, const std::string& sql) {
    nota::TMyQuery q;
    q.SetConnection(&c);
    q.SQL().SetText(sql);
    q.Open();
    return q.IsEmpty() ? -1 : q.Fields()[0]->AsFloat();
}

// A fresh store through `port`: three products and `sales` sales of
// 1 x 501, 2 x 502 and 1 x 503, each with an installment and a cash-book entry.
void FreshStore(int port, int sales) {
    std::unique_ptr<nota::TMyConnection> admin = Connect(port, "", false);
    admin->ExecSQL(std::string("DROP DATABASE IF EXISTS ") + kDatabase);
    admin->ExecSQL(std::string("CREATE DATABASE ") + kDatabase);
    admin->ExecSQL(std::string("USE ") + kDatabase);
    admin->ExecSQL(ReadFile(std::string(NOTA_SOURCE_DIR) + "/schema/retail.sql"));
    const std::string stock = std::to_string(kStartStock);
    admin->ExecSQL(
        "INSERT INTO configuracao (Nome) VALUES ('LOJA CENTRO');"
        "INSERT INTO produto (CodigoProduto, Descricao, Quantidade) VALUES (501, 'CAMISA', " +
        stock + "), (502, 'MEIA', " + stock + "), (503, 'BONE', " + stock + ")");
    std::string sql;
    for (int n = 1; n <= sales; ++n) {
        const std::string s = std::to_string(n);
        sql += "INSERT INTO saida (Codigonota, Data, Cliente, Total, Parcela, Descparcela, Tipopagamento) VALUES (" +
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
        if (n % 200 == 0 || n == sales) {
            admin->ExecSQL(sql);
            sql.clear();
        }
    }
}

// One register: the program's data module on an Admin.ini of its own that
// lists `servers`; notices go to a port where nothing listens and fail at
// once, the same on every run.
struct Register {
    Register(const std::string& servers, nota::TQueuedUiDispatcher& dispatcher) : ui(dispatcher) {
        ini = "/tmp/cluster_bench_" + std::to_string(getpid()) + ".ini";
        std::ofstream(ini) << "[LOCAL]\nSERVIDOR=" << servers << "\nBANCO=" << kDatabase
                           << "\n[GERAL]\nEMAIL1=gerente@loja.test\nPORTA=9\nSSL=0\nTLS=0\n[CANCELAMENTO]\nDBUSUARIO="
                           << Env("NOTA_DB_USER", "root") << "\nDBSENHA=" << Env("NOTA_DB_PASSWORD", "nota")
                           << "\nSMTPHOST=127.0.0.1\nSMTPREMETENTE=avisos@loja.test\n";
        app = std::make_unique<nota::TAppContext>("MARIA", nota::Dialogs());
        dm = std::make_unique<nota::TDM>(*app, ini);
        dm->DataModuleCreate();
        data = std::make_unique<nota::TSaleDatasets>(*dm);
        log = std::make_unique<nota::TProcessLog>("/tmp/cluster_bench_logs");
        log->OnLine = [this](const nota::AnsiString& line) {
            if (line.find("nova tentativa") != std::string::npos) ++retries;
        };
        mail.SetAttempts(1);
        mail.OnMailProcess = [this](nota::TMailSender& m, nota::TMailStatus s) {
            nota::NoticeStatus(m, s, dm->MyConnection1, *log);
        };
    }
    ~Register() {
        // Its notices' last events name this register's log and connection.
        nota::WaitForMailSenderThreads(20000, [this] { ui.WaitAndProcess(20); });
        data.reset();
        dm.reset();
        std::remove(ini.c_str());
    }
    // Search and cancellation of sale `n`, as the operator runs them. A
    // cancellation that lost every retry to the other store is reported to
    // the operator, who runs it again: counted in `repeated`.
    void Cancel(int n) {
        if (nota::SearchByNumber(*data, std::to_string(n)) != nota::TLookupOutcome::Found)
            Die("sale " + std::to_string(n) + " not found");
        nota::TCancelOutcome outcome{};
        for (;;) {
            try {
                outcome = nota::CancelSale(
                    *data, mail, *log, nota::TNoticeContext{app->Settings(), dm->StoreName(), app->NomeUsuario()}, {});
                break;
            } catch (const nota::EMyError& e) {
                if (e.ErrorCode() != 1213 && e.ErrorCode() != 1205) throw;
                if (++repeated > 1000) Die("the cancellations never get through");
            }
        }
        if (outcome != nota::TCancelOutcome::Cancelled) Die("sale " + std::to_string(n) + " was not cancelled");
        // The failed notice's status reaches this thread.
        while (ui.ProcessPending() > 0) {}
    }

    nota::TQueuedUiDispatcher& ui;
    std::string ini;
    std::unique_ptr<nota::TAppContext> app;
    std::unique_ptr<nota::TDM> dm;
    std::unique_ptr<nota::TSaleDatasets> data;
    std::unique_ptr<nota::TProcessLog> log;
    nota::TMailSender mail;
    int retries = 0;
    int repeated = 0;
};

struct SeriesResult {
    double perSecond = 0;
    int sold = 0;
    int sellerConflicts = 0;
    int retries = 0;
    int repeated = 0;
};

// `sales` cancellations through `registerPort` while another store sells
// through `sellerPort` (the same port for a single server).
SeriesResult Series(int registerPort, int sellerPort, int sales, bool cluster, nota::TQueuedUiDispatcher& ui) {
    FreshStore(registerPort, sales);
    std::unique_ptr<nota::TMyConnection> seller = Connect(sellerPort, kDatabase, cluster);
    Register r("127.0.0.1:" + std::to_string(registerPort), ui);
    std::atomic<bool> stop{false};
    std::atomic<int> sold[3] = {0, 0, 0};
    std::atomic<int> conflicts{0};
    std::string sellerError;
    std::thread other([&] {
        for (int k = 0; !stop; ++k) {
            const int p = k % 3;
            try {
                seller->ExecSQL("START TRANSACTION");
                seller->ExecSQL("UPDATE produto SET Quantidade = Quantidade - 1 WHERE CodigoProduto = " +
                                std::to_string(501 + p));
                seller->ExecSQL("COMMIT");
                ++sold[p];
                // A busy store: a sale of one of these products every
                // 25 ms, far more than real tills ring up.
                std::this_thread::sleep_for(25ms);
            } catch (const nota::EMyError& e) {
                if (e.ErrorCode() != 1213 && e.ErrorCode() != 1205) {
                    sellerError = e.what();
                    return;
                }
                ++conflicts;
                try {
                    seller->ExecSQL("ROLLBACK");
                } catch (const nota::EMyError&) {}
            }
        }
    });
    std::this_thread::sleep_for(200ms);  // the other store is selling first
    const auto t0 = Clock::now();
    for (int n = 1; n <= sales; ++n) r.Cancel(n);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    stop = true;
    other.join();
    if (!sellerError.empty()) Die("the other store failed: " + sellerError);
    // Exact on the register's node and on the seller's.
    for (int port : {registerPort, sellerPort}) {
        std::unique_ptr<nota::TMyConnection> check = Connect(port, kDatabase, cluster);
        const int back[3] = {sales, 2 * sales, sales};
        for (int p = 0; p < 3; ++p) {
            const double stock =
                Scalar(*check, "SELECT Quantidade FROM produto WHERE CodigoProduto = " + std::to_string(501 + p));
            if (stock != kStartStock - sold[p] + back[p])
                Die("stock of " + std::to_string(501 + p) + " not exact on port " + std::to_string(port));
        }
    }
    SeriesResult result;
    result.perSecond = sales / seconds;
    result.sold = sold[0] + sold[1] + sold[2];
    result.sellerConflicts = conflicts;
    result.retries = r.retries;
    result.repeated = r.repeated;
    return result;
}

struct FailoverResult {
    double seconds = 0;
    int lostActions = 0;
    std::string nowOn;
};

// The register works through node 3 (then 1, then 2); node 3 is killed
// between two cancellations.
FailoverResult Failover(const std::vector<int>& ports, const std::string& clusterDir, nota::TQueuedUiDispatcher& ui) {
    constexpr int kSales = 10;
    FreshStore(ports[0], kSales);
    Register r("127.0.0.1:" + std::to_string(ports[2]) + ", 127.0.0.1:" + std::to_string(ports[0]) +
                   ", 127.0.0.1:" + std::to_string(ports[1]),
               ui);
    for (int n = 1; n <= 3; ++n) r.Cancel(n);
    std::ifstream pidFile(clusterDir + "/pids/node3");
    pid_t pid = 0;
    if (!(pidFile >> pid) || ::kill(pid, SIGKILL) != 0) Die("cannot kill node 3");
    const auto t0 = Clock::now();
    FailoverResult result;
    for (;;) {
        try {
            r.Cancel(4);
            break;
        } catch (const nota::EMyError&) {
            // The action that meets the lost link says so; the operator
            // repeats it and the program logs in to the next node.
            if (++result.lostActions > 5) Die("no other node took over");
        }
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    result.nowOn = r.dm->MyConnection1.ServerInUse();
    return result;
}

std::vector<int> Ports(const std::string& list) {
    std::vector<int> ports;
    std::istringstream in(list);
    for (int p; in >> p;) ports.push_back(p);
    return ports;
}

}  // namespace

int main(int argc, char** argv) {
    const int sales = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const std::vector<int> nodes = Ports(Env("NOTA_CLUSTER_PORTS"));
    const std::string single = Env("NOTA_SINGLE_PORT");
    if (nodes.size() != 3 || single.empty() || Env("NOTA_CLUSTER_DIR").empty()) Die("run through bench/cluster/run.sh");
    nota::SetFormatSettings(nota::BrazilianFormatSettings());
    nota::TQueuedUiDispatcher ui;
    nota::SetUiDispatcher(&ui);
    SilentDialogs dialogs;
    nota::TDialogServiceScope scope{dialogs};

    const SeriesResult one = Series(std::atoi(single.c_str()), std::atoi(single.c_str()), sales, false, ui);
    const SeriesResult chain = Series(nodes[0], nodes[1], sales, true, ui);
    std::printf("%d cancellations (search + cancel) while another store sells the same products\n", sales);
    std::printf("%-36s %9s %6s %13s %8s %9s\n", "", "cancel/s", "sold", "sales lost", "retries", "repeated");
    for (const auto& [name, r] :
         {std::pair{"single server", one}, std::pair{"cluster (node 1, seller on node 2)", chain}})
        std::printf("%-36s %9.1f %6d %13d %8d %9d\n", name, r.perSecond, r.sold, r.sellerConflicts, r.retries,
                    r.repeated);
    std::printf("ratio cluster / single server: %.2f\n", chain.perSecond / one.perSecond);

    const FailoverResult moved = Failover(nodes, Env("NOTA_CLUSTER_DIR"), ui);
    std::printf(
        "\nnode in use killed: the next cancellation completed through %s %.2f s after the kill "
        "(%d action(s) met the lost link)\n",
        moved.nowOn.c_str(), moved.seconds, moved.lostActions);
    nota::WaitForMailSenderThreads(20000, [&ui] { ui.WaitAndProcess(20); });
    nota::SetUiDispatcher(nullptr);
    return 0;
}
