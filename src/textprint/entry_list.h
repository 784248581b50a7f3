// The job's entry list: strings kept sorted ascending without regard to case
// (as the Windows ANSI comparison does it), duplicates accepted, a new string
// going after the equal ones already there.
//
// Entries live in an arena of large blocks and the list holds pointers to
// them, so a job of many short texts costs little more than its text: a
// thousand full pages fit in well under twice their characters.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace nota {

class TEntryList {
public:
    TEntryList() = default;
    TEntryList(const TEntryList&) = delete;
    TEntryList& operator=(const TEntryList&) = delete;
    TEntryList(TEntryList&&) = default;
    TEntryList& operator=(TEntryList&&) = default;

    void Add(std::string_view entry);
    void Clear();
    int Count() const { return static_cast<int>(index_.size()); }
    std::string_view operator[](int i) const;

    // Index of the first entry of `page` (or where it would go), and one past
    // its last: the entries of one page without scanning the whole job.
    std::pair<int, int> PageRange(int page) const;

    // Exchanges the contents (a load builds a new list and keeps the old one
    // until the new one is complete).
    void Swap(TEntryList& other) noexcept;

    // Bytes held: the blocks and the index, as allocated.
    size_t MemoryBytes() const;

private:
    const char* Store(std::string_view entry);

    std::vector<const char*> index_;  // each points at a uint32 length, then the bytes
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t blockUsed_ = 0;
    size_t blockSize_ = 0;
};

}  // namespace nota
