#include "app/process_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "app/settings.h"

namespace nota {

TProcessLog::TProcessLog(std::string directory)
    : directory_(directory.empty() ? ExecutableDir() + "logs" : std::move(directory)) {}

std::string TProcessLog::FileFor(TDateTime day) const {
    return directory_ + "/cancelamento-" + FormatDateTime("yyyy-mm-dd", day) + ".log";
}

void TProcessLog::Add(const AnsiString& line) {
    if (OnLine) OnLine(line);
    const TDateTime now = Now();
    std::error_code ignored;
    std::filesystem::create_directories(directory_, ignored);
    // The log names sales, customers and amounts: readable by the owner
    // and the operators' group, not by every account on the machine.
    const int fd = ::open(FileFor(now).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0640);
    if (fd < 0) return;
    const std::string text = FormatDateTime("dd/mm/yyyy hh:nn:ss", now) + ' ' + line + '\n';
    // One write per line: lines of two copies never interleave.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

}  // namespace nota
