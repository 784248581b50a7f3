// The two searches of the main window on the demo store, from the button's
// click to the grids painted, against the `mariadb` command-line client
// running the very statements the search sent (recorded on the way), as
// many times as the search sent them. Each measurement runs in a child
// process of its own, so that peak memory is that run's: for us the growth
// of the heap held once the lists are loaded, for the client its peak
// resident size above that of the same client running "SELECT 1" (whose
// time, the client's start and login, is taken off its times too).
// Then the cancellation of a sale with 200 items: time and statements sent,
// against the same cancellation written the earlier way (each product's
// quantity read from the product list loaded at the search and written back
// as a total, with no re-reading of the sale under lock), and how long the
// product rows stay locked: from the first stock statement to the commit.
//
//   sale_lookup_bench [runs]       (NOTA_DB_* and NOTA_BENCH_DB from run.sh)
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QToolButton>
#include <QPushButton>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/data_module.h"
#include "app/main_window.h"
#include "app/sale_writes.h"
#include "core/dialogs.h"
#include "core/locale.h"
#include "core/ui_dispatcher.h"
#include "ui/qt_ui_dispatcher.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Env(const char* name, const char* fallback = "") {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "sale_lookup_bench: %s\n", what.c_str());
    std::exit(1);
}

struct Result {
    double seconds = 0;
    long heldKb = 0;  // ours: heap held by the loaded lists; client: peak above its baseline
    long peakKb = 0;  // peak resident size of the child
    long rows = 0;
    long statements = 0;
    double lockedSeconds = 0;  // cancellation: first stock statement to commit
};

// Runs `body` in a child that reports a Result through a pipe.
template <class Body>
Result InChild(Body body) {
    int fd[2];
    if (pipe(fd) != 0) Die("pipe");
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        Result r;
        try {
            r = body();
        } catch (const std::exception& e) {
            Die(e.what());
        }
        if (write(fd[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(2);
        _exit(0);
    }
    close(fd[1]);
    Result r;
    const ssize_t got = read(fd[0], &r, sizeof r);
    close(fd[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (got != static_cast<ssize_t>(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Die("a measurement failed (status " + std::to_string(status) + ")");
    r.peakKb = usage.ru_maxrss;
    return r;
}

std::string g_ini;
const char* const kStatementsFile = "/tmp/sale_lookup_bench_statements.sql";

// Answers every box as the scripted service does, noting when the first
// one was shown: the cancellation's success message comes right after its
// commit.
class TimedDialogs : public nota::TScriptedDialogService {
public:
    // The question before the cancellation is answered "Sim"; the first
    // message after it (the success message) ends the measured time.
    nota::TModalResult ShowMessage(const nota::TMessageRequest& request) override {
        if (request.Type == nota::TMsgDlgType::mtConfirmation) return nota::mrYes;
        if (!shown) {
            shown = true;
            at = Clock::now();
        }
        return nota::TScriptedDialogService::ShowMessage(request);
    }
    bool shown = false;
    Clock::time_point at;
};

// The program's window offscreen on the demo store, as the operator sees it.
struct Window {
    int argc = 1;
    char arg0[8] = "bench";
    char* argv[2] = {arg0, nullptr};
    QApplication app{argc, argv};
    TimedDialogs dialogs;
    nota::TDialogServiceScope scope{dialogs};
    nota::TQtUiDispatcher dispatcher;
    nota::TAppContext context{"BENCH", dialogs};
    nota::TDM dm{context, g_ini};
    std::unique_ptr<nota::TCancelamentoNota> w;
    std::vector<std::string> statements;
    bool stockStarted = false;
    Clock::time_point firstStock;

    Window() {
        nota::SetFormatSettings(nota::BrazilianFormatSettings());
        nota::SetUiDispatcher(&dispatcher);
        dm.DataModuleCreate();
        w = std::make_unique<nota::TCancelamentoNota>(context, dm, nullptr);
        w->show();
        QApplication::processEvents();
        for (nota::TMyQuery* q :
             {&w->Data.MySaida, &w->Data.MyItensSaida, &w->Data.MyReceber, &w->Data.MyCaixa, &w->Data.MyProduto})
            q->OnStatement = [this](const std::string& text) {
                if (!stockStarted && text.rfind("UPDATE Produto", 0) == 0) {
                    stockStarted = true;
                    firstStock = Clock::now();
                }
                statements.push_back(text);
            };
    }
    void Paint() {
        QApplication::processEvents();
        w->grab();
    }
};

Result OurSearch(const std::string& typed, bool record) {
    return InChild([&] {
        Window win;
        const size_t before = mallinfo2().uordblks;
        win.w->edtLocalizar->setText(QString::fromStdString(typed));
        // The search asks the server's sql_mode once per run; a first search
        // keeps that out of the figures, as in a day's use.
        win.w->BitBtn3->click();
        win.statements.clear();
        const auto t0 = Clock::now();
        win.w->BitBtn3->click();
        win.Paint();
        Result r;
        r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        r.heldKb = static_cast<long>((mallinfo2().uordblks - before) / 1024);
        r.rows = win.w->Data.MySaida.RecordCount();
        r.statements = static_cast<long>(win.statements.size());
        if (!win.dialogs.Shown().empty()) Die("the search showed a message: nothing found?");
        if (record) {
            std::ofstream out(kStatementsFile, std::ios::binary);
            for (const std::string& s : win.statements) out << s << ";\n";
        }
        return r;
    });
}

Result Client(const std::string& script) {
    std::fflush(stdout);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string port = Env("NOTA_DB_PORT"), pass = "-p" + Env("NOTA_DB_PASSWORD"), db = Env("NOTA_BENCH_DB");
        const std::string host = Env("NOTA_DB_HOST", "127.0.0.1"), user = Env("NOTA_DB_USER", "root");
        if (!freopen("/dev/null", "w", stdout)) _exit(3);
        execlp("mariadb", "mariadb", "--no-defaults", "-h", host.c_str(), "-P", port.c_str(), "-u", user.c_str(),
               pass.c_str(), "--default-character-set=latin1", "-N", "-B", db.c_str(), "-e", script.c_str(),
               static_cast<char*>(nullptr));
        _exit(4);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("the mariadb client failed");
    Result r;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.peakKb = usage.ru_maxrss;
    return r;
}

// The cancellation as it was written before several registers were taken
// into account: the same datasets and transaction, each product's quantity
// taken from the product list and posted as a total, no locking re-read.
void EarlierCancellation(nota::TSaleDatasets& d) {
    nota::TMyConnection& c = d.DM.MyConnection1;
    c.ExecSQL("START TRANSACTION");
    for (d.MyItensSaida.First(); !d.MyItensSaida.Eof(); d.MyItensSaida.Next()) {
        d.MyProduto.SetIndexFieldNames("CODIGOPRODUTO");
        const double code = d.MyItensSaida.FieldByName("Codigoproduto").AsFloat();
        if (!d.MyProduto.Locate("CODIGOPRODUTO", nota::TVariant::FromFloat(code), nota::loCaseInsensitive)) continue;
        d.MyProduto.Edit();
        const double q = d.MyProduto.FieldByName("Quantidade").AsFloat();
        d.MyProduto.FieldByName("Quantidade").SetAsFloat(d.MyItensSaida.FieldByName("Qt").AsFloat() + q);
        d.MyProduto.Post();
    }
    for (nota::TMyQuery* q : {&d.MyReceber, &d.MyItensSaida, &d.MyCaixa}) {
        q->First();
        while (!q->Eof()) q->Delete();
    }
    d.MySaida.Edit();
    d.MySaida.FieldByName("tipopagamento").SetAsString("CANCELADO");
    d.MySaida.Post();
    c.ExecSQL("COMMIT");
    nota::MessageBox("Aten\xE7\xE3o", "Opera\xE7\xE3o Concluida com Sucesso", nota::TMsgDlgType::mtInformation);
    d.LoadedSale.clear();
}

// A sale of 200 items (the store's first 200 products, one each) with
// two installments, cancelled with the window's button (or, `earlier`, the
// way it was written before).
Result OurCancellation(int sale, bool earlier) {
    return InChild([&] {
        // Left standing: the child ends with _exit while the notice's
        // worker still waits on the window's thread.
        Window& win = *new Window;
        nota::TMyConnection& c = win.dm.MyConnection1;
        const std::string n = std::to_string(sale);
        c.ExecSQL("DELETE FROM itenssaida WHERE Codigonota = " + n);
        c.ExecSQL("DELETE FROM saida WHERE Codigonota = " + n);
        c.ExecSQL(
            "INSERT INTO saida (Codigonota, Data, Cliente, Total, Parcela, Descparcela, Tipopagamento)"
            " VALUES (" +
            n + ", CURDATE(), 'BENCH', 200, 100, '2X', 'CREDIARIO')");
        c.ExecSQL("INSERT INTO itenssaida (Codigonota, Codigoproduto, Produto, Qt, Preco) SELECT " + n +
                  ", CodigoProduto, LEFT(Descricao, 50), 1, 1 FROM produto ORDER BY controle LIMIT 200");
        c.ExecSQL("INSERT INTO receber (CodigoNota, Nome, Valor) VALUES ('" + n + "', 'BENCH', 100), ('" + n +
                  "', 'BENCH', 100)");
        win.w->edtLocalizar->setText(QString::fromStdString(n));
        win.w->BitBtn3->click();
        if (win.w->Data.MyItensSaida.RecordCount() != 200) Die("the 200-item sale was not loaded");
        win.statements.clear();
        const uint64_t queriesBefore = c.StatementCount();
        const auto t0 = Clock::now();
        if (earlier)
            EarlierCancellation(win.w->Data);
        else
            win.w->BitBtn5->click();
        Result r;
        r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!win.stockStarted || !win.dialogs.shown) Die("the cancellation sent no stock statement");
        r.lockedSeconds = std::chrono::duration<double>(win.dialogs.at - win.firstStock).count();
        r.statements = static_cast<long>(c.StatementCount() - queriesBefore);
        r.rows = static_cast<long>(win.statements.size());
        if (win.w->Data.LoadedSale != "") Die("the cancellation did not complete");
        return r;
    });
}

std::string ReadStatements() {
    std::ifstream in(kStatementsFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The recorded statements with each sale-list statement put back as the
// plain pattern search (no key ranges): what the number search costs when
// the server has to read every sale.
std::string PlainPatternStatements(const std::string& recorded, const std::string& typed) {
    std::string out;
    size_t at = 0;
    while (at < recorded.size()) {
        size_t end = recorded.find(";\n", at);
        if (end == std::string::npos) end = recorded.size();
        std::string statement = recorded.substr(at, end - at);
        if (statement.rfind("select * from saida where", 0) == 0)
            statement = "select * from saida where ((nfce is null) or (nfce =\"\")) and codigonota LIKE('" + typed +
                        "%') order by codigonota ";
        out += statement + ";\n";
        at = end + 2;
    }
    return out;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (Env("NOTA_DB_PORT").empty() || Env("NOTA_BENCH_DB").empty()) Die("run through bench/sale_lookup/run.sh");
    g_ini = "/tmp/sale_lookup_bench_" + std::to_string(getpid()) + ".ini";
    std::ofstream(g_ini) << "[LOCAL]\nPORTA=" << Env("NOTA_DB_PORT")
                         << "\nSERVIDOR=" << Env("NOTA_DB_HOST", "127.0.0.1") << "\nBANCO=" << Env("NOTA_BENCH_DB")
                         << "\n[GERAL]\nEMAIL1=bench@loja.test\nPORTA=9\n"
                         << "SSL=0\nTLS=0\n[CANCELAMENTO]\nDBUSUARIO=" << Env("NOTA_DB_USER", "root")
                         << "\nDBSENHA=" << Env("NOTA_DB_PASSWORD") << "\nSMTPHOST=127.0.0.1\n";
    qputenv("QT_QPA_PLATFORM", "offscreen");

    // The client's own start, login and exit, taken off its figures: our
    // side is measured on a window already connected.
    std::vector<double> startSeconds;
    long baselineKb = 0;
    for (int i = 0; i < runs; ++i) {
        const Result b = Client("SELECT 1");
        startSeconds.push_back(b.seconds);
        baselineKb = b.peakKb;
    }
    const double clientStart = Median(startSeconds);
    struct Search {
        const char* name;
        const char* typed;
    };
    // The number search reads the key: a whole sale number is found at once
    // and a one-digit prefix costs no more than scanning did. The peer is the
    // client running the plain pattern statement (the details as sent).
    const std::string fullNumber = Env("NOTA_BENCH_SALE", "987654");
    std::printf("%-22s %10s %12s %8s\n", "number search", "ours s", "scan (client)", "speed-up");
    for (const Search& s : {Search{"whole number", fullNumber.c_str()}, Search{"prefix \"1\"", "1"}}) {
        std::vector<double> ours, scan;
        long rows = 0;
        for (int i = 0; i < runs; ++i) {
            const Result o = OurSearch(s.typed, true);
            rows = o.rows;
            ours.push_back(o.seconds);
            const Result c = Client(PlainPatternStatements(ReadStatements(), s.typed));
            scan.push_back(std::max(1e-6, c.seconds - clientStart));
        }
        const double t = Median(ours), tc = Median(scan);
        std::printf("%-22s %10.3f %12.3f %8.1f   (%ld sales)\n", s.name, t, tc, tc / t, rows);
    }
    std::printf("\n");

    std::printf("%-22s %10s %10s %8s %12s %12s %8s\n", "search", "ours s", "client s", "ratio", "ours KiB",
                "client KiB", "ratio");
    for (const Search& s : {Search{"number prefix \"1\"", "1"}, Search{"blanks (every sale)", " "}}) {
        std::vector<double> ours, client, oursKb, clientKb;
        long rows = 0, statements = 0;
        for (int i = 0; i < runs; ++i) {
            const Result o = OurSearch(s.typed, i == 0);
            rows = o.rows;
            statements = o.statements;
            ours.push_back(o.seconds);
            oursKb.push_back(static_cast<double>(o.heldKb));
            const Result c = Client(ReadStatements());
            client.push_back(std::max(1e-6, c.seconds - clientStart));
            clientKb.push_back(static_cast<double>(std::max(0L, c.peakKb - baselineKb)));
        }
        const double t = Median(ours), tc = Median(client), m = Median(oursKb), mc = Median(clientKb);
        std::printf("%-22s %10.3f %10.3f %8.2f %12.0f %12.0f %8.2f   (%ld sales, %ld statements)\n", s.name, t, tc,
                    t / tc, m, mc, mc > 0 ? m / mc : 0.0, rows, statements);
    }
    std::printf("\n%-32s %10s %10s %14s\n", "cancellation of a 200-item sale", "s", "statements", "rows locked s");
    // The two ways alternate run by run, so that a busy machine weighs on
    // both alike.
    std::vector<double> times[2], locked[2];
    long statements[2] = {0, 0}, datasetStatements[2] = {0, 0};
    for (int i = 0; i < std::max(runs, 5); ++i) {
        for (const int way : {0, 1}) {
            const Result r = OurCancellation(99000000 + 2 * i + way, way == 0);
            times[way].push_back(r.seconds);
            locked[way].push_back(r.lockedSeconds);
            statements[way] = r.statements;
            datasetStatements[way] = r.rows;
        }
    }
    double figures[2] = {0, 0};
    for (const int way : {0, 1}) {
        figures[way] = Median(times[way]);
        std::printf("%-32s %10.3f %10ld %14.3f   (%ld from the lists)\n",
                    way == 0 ? "  earlier (no locking reads)" : "  now (re-read under lock)", figures[way],
                    statements[way], Median(locked[way]), datasetStatements[way]);
    }
    std::printf("  ratio now / earlier: %.2f (goal at most 1.2)\n", figures[1] / figures[0]);
    std::remove(g_ini.c_str());
    std::remove(kStatementsFile);
    return 0;
}
