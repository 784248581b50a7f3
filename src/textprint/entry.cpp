/*
 * Writes and reads the fixed-field entry string. MakeEntry(3, 12, 5, 2, 'T', "Total") gives
 * "0003012005002TTotal", and ParseEntry reads those fields back.
 */
#include "textprint/entry.h"

namespace nota {

namespace {

// Writes exactly width digits, right-aligned. A wider value keeps only its low digits: 12345 at
// width 4 gives "2345".
void PutDigits(std::string& out, int value, int width) {
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buf, static_cast<size_t>(width));
}

// There is no bounds check here; callers first make sure s holds at + width characters.
bool ReadDigits(std::string_view s, size_t at, int width, int& out) {
    int v = 0;
    for (int i = 0; i < width; ++i) {
        char c = s[at + static_cast<size_t>(i)];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

}  // namespace

std::string MakeEntry(int page, int line, int column, int style, char kind, std::string_view text) {
    std::string s;
    s.reserve(kEntryHeaderSize + text.size());
    PutDigits(s, page, 4);
    PutDigits(s, line, 3);
    PutDigits(s, column, 3);
    PutDigits(s, style, 3);
    s.push_back(kind);
    s.append(text);
    return s;
}

bool ParseEntry(std::string_view s, TEntry& out) {
    if (s.size() < kEntryHeaderSize) return false;
    if (!ReadDigits(s, 0, 4, out.page) || !ReadDigits(s, 4, 3, out.line) || !ReadDigits(s, 7, 3, out.column) ||
        !ReadDigits(s, 10, 3, out.style))
        return false;
    out.kind = s[13];
    if (out.kind != 'T' && out.kind != 'B' && out.kind != 'C') return false;
    // text is a view into s, so it is valid only while s lives.
    out.text = s.substr(kEntryHeaderSize);
    return true;
}

int EntryPage(std::string_view s) {
    int page = 0;
    if (s.size() < 4 || !ReadDigits(s, 0, 4, page)) return -1;
    return page;
}

}  // namespace nota
