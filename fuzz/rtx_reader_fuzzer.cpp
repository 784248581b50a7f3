// libFuzzer target for the saved-report (.RTX) reader: any bytes either parse
// into a report whose entries all read back, or are refused with a message.
// Build and run as fuzz/CMakeLists.txt says; seeds: python3 fuzz/make_rtx_seeds.py DIR
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "textprint/entry.h"
#include "textprint/entry_list.h"
#include "textprint/rtx_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    nota::TRtxReport report;
    nota::AnsiString error;
    if (!nota::ParseRtx(bytes, report, error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    if (report.lines < 1 || report.lines > 999 || report.columns < 1 || report.columns > 999) std::abort();
    nota::TEntryList list;
    for (std::string_view e : report.entries) {
        nota::TEntry entry;
        if (!nota::ParseEntry(e, entry) || entry.line < 1 || entry.column < 1) std::abort();
        list.Add(e);
    }
    if (list.Count() != static_cast<int>(report.entries.size())) std::abort();
    // The pages' ranges cover the list in order, as printing walks it.
    int covered = 0;
    for (int page = 0; page <= 9999 && covered < list.Count(); ++page) {
        auto [from, to] = list.PageRange(page);
        if (from != covered && to != from) std::abort();
        covered += to - from;
    }
    if (covered != list.Count()) std::abort();
    return 0;
}
