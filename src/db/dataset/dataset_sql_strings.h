// A statement text kept as a list of lines, as the dataset's SQL property
// and the hand-written modification statements are. The text is the lines,
// each followed by CR LF. Every change is reported, so that the dataset can
// close and rescan its parameters.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nota {

class TSQLStrings {
public:
    int Count() const { return static_cast<int>(lines_.size()); }
    bool Empty() const { return lines_.empty(); }
    const std::string& operator[](int index) const { return lines_[index]; }
    void Clear();
    void Add(std::string_view line);
    // Splits at CR LF, LF or CR; a final line break adds no empty line.
    void SetText(std::string_view text);
    std::string Text() const;

    // Called after each change.
    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    std::vector<std::string> lines_;
};

}  // namespace nota
