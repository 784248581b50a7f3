// The text of IndexFieldNames: the columns a dataset is sorted by locally,
// each with its direction and its way of comparing text.
//
//   entry {(";" | ",") entry}     extra separators are skipped
//   entry := name [ASC | DESC] [CIS | CS | BIN]   (the two in either order)
//   name  := identifier | "quoted" | 'quoted' | `quoted` | [bracketed]
//
// Keywords in any case. A second direction or comparison word, or any other
// word after a name, is refused with "Invalid IndexFieldNames format!".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nota {

// How an entry compares text. Default is the connection's default,
// case-sensitive.
enum class TSortCaseMode { CaseSensitive, CaseInsensitive, Binary };

struct TIndexFieldEntry {
    std::string Name;
    bool Descending = false;
    TSortCaseMode Mode = TSortCaseMode::CaseSensitive;
};

inline constexpr const char* kInvalidIndexFieldNames = "Invalid IndexFieldNames format!";
inline constexpr const char* kSortFieldNotFound = "Field %s not found";

// The entries of `text`, none for an empty or blank text. Raises Exception
// with kInvalidIndexFieldNames.
std::vector<TIndexFieldEntry> ParseIndexFieldNames(std::string_view text);

}  // namespace nota
