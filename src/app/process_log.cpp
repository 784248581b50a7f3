#include "app/process_log.h"

#include <filesystem>
#include <fstream>

#include "app/settings.h"

namespace nota {

TProcessLog::TProcessLog(std::string directory)
    : directory_(directory.empty() ? ExecutableDir() + "logs" : std::move(directory)) {}

std::string TProcessLog::FileFor(TDateTime day) const {
    return directory_ + "/cancelamento-" + FormatDateTime("yyyy-mm-dd", day) + ".log";
}

void TProcessLog::AddOnce(const std::string& key, const AnsiString& line) {
    if (once_.insert(key).second) Add(line);
}

void TProcessLog::Add(const AnsiString& line) {
    if (OnLine) OnLine(line);
    const TDateTime now = Now();
    std::error_code ignored;
    std::filesystem::create_directories(directory_, ignored);
    std::ofstream out(FileFor(now), std::ios::binary | std::ios::app);
    if (!out) return;
    out << FormatDateTime("dd/mm/yyyy hh:nn:ss", now) << ' ' << line << '\n';
}

}  // namespace nota
