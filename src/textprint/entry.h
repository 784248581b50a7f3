// One placed text of a job, as the fixed-field string the entry list and the
// saved report files hold:
//   page(4) line(3) column(3) stored style(3) kind(1) text
// Fields are zero-padded decimal; the kind is 'T' text, 'B' box-drawing
// letters or 'C' raw control codes. A position that does not fit its field
// cannot be written: MakeEntry is only called with checked positions.
#pragma once

#include <string>
#include <string_view>

namespace nota {

constexpr int kMaxPage = 9999;
constexpr int kMaxLine = 999;
constexpr int kMaxColumn = 999;
constexpr size_t kEntryHeaderSize = 14;

struct TEntry {
    int page = 0;
    int line = 0;
    int column = 0;
    int style = 0;  // stored style code (bold 2, italic 1)
    char kind = 'T';
    std::string_view text;
};

std::string MakeEntry(int page, int line, int column, int style, char kind, std::string_view text);

// False when the string is too short, a field is not all digits, or the kind
// is not one of T, B, C. Readers skip such strings rather than guess.
bool ParseEntry(std::string_view s, TEntry& out);

// The page of an entry whose header is well formed, else -1.
int EntryPage(std::string_view s);

}  // namespace nota
