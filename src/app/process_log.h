// The process log: every line goes to the window's log box and is also
// appended, with date and time, to a daily file in a `logs` folder beside
// the executable, so the store can see afterwards which notices went out
// and which failed. A file that cannot be written is skipped quietly: the
// log must never stop a cancellation.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "core/datetime.h"
#include "core/text.h"

namespace nota {

class TProcessLog {
public:
    // `directory`: where the daily files go; empty for `logs` beside the
    // executable.
    explicit TProcessLog(std::string directory = {});

    // Where each line is shown (the window's log box); may be empty.
    std::function<void(const AnsiString&)> OnLine;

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
