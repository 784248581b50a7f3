// 1. Start-up: the time from process start to the main window shown with its
//    connection open and its two tables read, against a minimal Qt Widgets
//    window started the same way, alternating runs; the median of each and
//    their ratio (goal: at most 1.5).
// 2. The data grid over a million-row dataset: memory the grid and its model
//    add beyond the dataset's own, and the time to scroll to the last row.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "db/datasets.h"
#include "ui/db_grid.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double RunOnce(const char* program) {
    const char* argv[] = {program, "suite-argument", "BENCH", nullptr};
    const auto start = Clock::now();
    pid_t pid;
    if (posix_spawn(&pid, program, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::perror(program);
        std::exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d): is Admin.ini beside it pointing at a store?\n", program, status);
        std::exit(2);
    }
    return ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long RssKb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> value;
            return value;
        }
        in.ignore(1 << 16, '\n');
    }
    return 0;
}

void Startup(int runs) {
    std::vector<double> ours, peer;
    RunOnce(STARTUP_PROBE);  // warm the caches of both before timing
    RunOnce(PEER_PROBE);
    for (int i = 0; i < runs; ++i) {
        ours.push_back(RunOnce(STARTUP_PROBE));
        peer.push_back(RunOnce(PEER_PROBE));
    }
    const double o = Median(ours), p = Median(peer);
    std::printf("start-up, median of %d: program %.1f ms, minimal window %.1f ms, ratio %.2f (goal <= 1.5)\n", runs, o,
                p, o / p);
}

void Grid(int rows) {
    using namespace nota;
    TMemoryDataSet ds;
    ds.FieldDefs().Add("Codigonota", TFieldType::ftInteger);
    ds.FieldDefs().Add("Cliente", TFieldType::ftString, 50);
    ds.FieldDefs().Add("Total", TFieldType::ftFloat);
    ds.DeclareField<TIntegerField>("Codigonota");
    ds.DeclareField<TStringField>("Cliente", 50);
    ds.DeclareField<TFloatField>("Total").SetDisplayFormat("#,##0.00");
    {
        std::vector<std::vector<TVariant>> data;
        data.reserve(static_cast<size_t>(rows));
        for (int i = 1; i <= rows; ++i)
            data.push_back({TVariant::FromInteger(i), TVariant::FromString("CLIENTE " + std::to_string(i)),
                            TVariant::FromFloat(i * 1.25)});
        ds.SetRows(std::move(data));
    }
    ds.Open();
    ds.SetRows({});
    TDataSource source;
    source.SetDataSet(&ds);
    // The dataset's own position index comes with its first random access;
    // it belongs to the dataset, not to the grid.
    (void)ds.RecNo();
    const long before = RssKb();
    const auto t0 = Clock::now();
    TDBGrid grid;
    grid.SetDataSource(&source, {{"Codigonota", "N", 64}, {"Cliente", "Cliente", 304}, {"Total", "Total", 64}});
    grid.resize(864, 241);
    grid.show();
    QApplication::processEvents();
    const auto t1 = Clock::now();
    ds.Last();  // the operator presses Ctrl+End: the grid follows the dataset
    grid.repaint();
    QApplication::processEvents();
    const auto t2 = Clock::now();
    const long after = RssKb();
    const bool atEnd = grid.currentIndex().row() == rows - 1;
    std::printf("grid over %d rows: shown in %.1f ms, last row reached in %.1f ms%s, memory added %ld KB\n", rows,
                std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t2 - t1).count(), atEnd ? "" : " (NOT AT THE END)",
                after - before);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 1000000;
    Startup(runs);
    QApplication app(argc, argv);
    Grid(rows);
    return 0;
}
