// The process log: every line goes to the window's log box and is also
// appended, with date and time, to a daily file, so the store can see
// afterwards which notices went out and which failed. A file that cannot be
// written is skipped quietly: the log must never stop a cancellation.
//
// The installed program (in /opt/cancelamento-notas) writes its daily files
// to /var/log/cancelamento-notas, where every operator of the register may
// write; a copy anywhere else (a build, a folder copied by hand) keeps them
// in a `logs` folder beside itself.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "core/datetime.h"
#include "core/text.h"

namespace nota {

// Where the package installs the program, with the trailing separator
// ExecutableDir() gives, and where that copy writes its log.
inline constexpr const char kInstalledProgramDir[] = "/opt/cancelamento-notas/";
inline constexpr const char kInstalledLogDir[] = "/var/log/cancelamento-notas";

// The log folder of a program running from `programDir` (with its trailing
// separator): the system's log folder for the installed program, `logs`
// beside it otherwise.
std::string DefaultLogDirectory(const std::string& programDir);

class TProcessLog {
public:
    // `directory`: where the daily files go; empty for the default of the
    // running executable (DefaultLogDirectory).
    explicit TProcessLog(std::string directory = {});

    // Where each line is shown (the window's log box); may be empty.
    std::function<void(const AnsiString&)> OnLine;

    // Shows the line and appends it to today's file. When the folder is
    // set-group-ID (the installed log folder is: several operators share
    // it), a file this call creates is made writable by the group, so the
    // next operator's lines of the same day are not lost.
    void Add(const AnsiString& line);
    // Adds `line` only the first time `key` is given to this log: a warning
    // that would otherwise repeat with every notice of the run.
    void AddOnce(const std::string& key, const AnsiString& line);

    // The file that lines written on `day` go to.
    std::string FileFor(TDateTime day) const;
    const std::string& Directory() const { return directory_; }

private:
    std::string directory_;
    std::set<std::string> once_;
};

}  // namespace nota
