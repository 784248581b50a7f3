#include "app/process_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "app/settings.h"

namespace nota {
namespace {

// Opens the day's file for appending; creates it when missing, and then
// gives the group write access if the folder asks for sharing.
int OpenForAppend(const std::string& directory, const std::string& path) {
    // The log names sales, customers and amounts: readable by the owner and
    // the operators' group, not by every account on the machine.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0640);
    if (fd < 0) {
        if (errno != EEXIST) return -1;
        return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    }
    struct stat folder {};
    struct stat file {};
    // In a shared folder the next operator of the day must be able to
    // append too; the umask of a session usually takes the group's bits
    // away. Only the group's bits are added: others still get nothing.
    if (::stat(directory.c_str(), &folder) == 0 && (folder.st_mode & S_ISGID) != 0 && ::fstat(fd, &file) == 0)
        (void)::fchmod(fd, (file.st_mode & 07777) | S_IRGRP | S_IWGRP);
    return fd;
}

}  // namespace

std::string DefaultLogDirectory(const std::string& programDir) {
    // Only the exact folder counts: /opt/cancelamento-notas-old/ or a
    // subfolder is a copy someone made by hand.
    if (programDir == kInstalledProgramDir) return kInstalledLogDir;
    return programDir + "logs";
}

TProcessLog::TProcessLog(std::string directory)
    : directory_(directory.empty() ? DefaultLogDirectory(ExecutableDir()) : std::move(directory)) {}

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
    const int fd = OpenForAppend(directory_, FileFor(now));
    if (fd < 0) return;
    // One write per line: with O_APPEND, lines of two operators writing at
    // the same moment do not interleave.
    const std::string text = FormatDateTime("dd/mm/yyyy hh:nn:ss", now) + ' ' + line + '\n';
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
