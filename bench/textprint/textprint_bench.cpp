// A 1,000-page job of 66 lines x 80 characters (one Imp per line), closed and
// rendered to printer bytes on the port channel (written to /dev/null).
//
//   build/bench/textprint/textprint_bench
//
// Counters: pages/s of the whole job (filling, sorting, rendering), the
// bytes the job's entry list holds against the text placed (goal: under
// twice), and the growth of the process's peak resident memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "textprint/print_job.h"
#include "textprint/text_printer.h"

namespace {

constexpr int kPages = 1000;
constexpr int kLines = 66;
constexpr int kColumns = 80;

long RssKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

class SilentUi : public nota::TConsoleTextPrinterUi {
public:
    void ShowMessage(const nota::AnsiString& text, nota::TMessageKind) override {
        std::fprintf(stderr, "engine message: %s\n", text.c_str());
    }
};

void BM_ThousandPageJob(benchmark::State& state) {
    SilentUi ui;
    nota::TTextPrinter tp;
    tp.SetUi(&ui);
    tp.PortaComunicacao = "/dev/null";
    tp.TestarPorta = false;
    // Every line differs a little, as real reports do; accents go through
    // the code page conversion.
    std::string line(kColumns, 'x');
    std::memcpy(line.data(), "Descri\xe7\xe3o do item ", 18);

    size_t jobBytes = 0;
    long rssGrowth = 0;
    for (auto _ : state) {
        const long rssBefore = RssKb();
        if (!tp.Abrir()) state.SkipWithError("the job did not open");
        for (int page = 1; page <= kPages; ++page) {
            for (int l = 1; l <= kLines; ++l) {
                std::snprintf(line.data() + 60, 20, "%04d/%02d            ", page, l);
                line.resize(kColumns);
                tp.Imp(l, 1, line);
            }
            if (page < kPages) tp.NovaPagina();
        }
        // The job is at its largest now, just before it is printed and freed.
        jobBytes = nota::TextJob().entries.MemoryBytes();
        rssGrowth = std::max(rssGrowth, RssKb() - rssBefore);
        if (!tp.Fechar()) state.SkipWithError("the print run failed");
    }
    const double text = static_cast<double>(kPages) * kLines * kColumns;
    state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["job_bytes_per_text_byte"] = static_cast<double>(jobBytes) / text;
    state.counters["rss_growth_MB"] = static_cast<double>(rssGrowth) / 1024.0;
    state.counters["text_MB"] = text / (1024.0 * 1024.0);
}
BENCHMARK(BM_ThousandPageJob)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
