/*
 * Keeps entries as length-prefixed copies in large blocks, with a pointer index that Add keeps in
 * order and PageRange searches. Blocks never move, and they are freed only by Clear, so the index
 * pointers and the views from operator[] stay valid until then.
 */
#include "textprint/entry_list.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"

namespace nota {

namespace {

constexpr size_t kBlockSize = 256 * 1024;

std::string_view View(const char* p) {
    uint32_t len;
    std::memcpy(&len, p, sizeof len);
    return {p + sizeof len, len};
}

bool Less(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) < 0; }

}  // namespace

const char* TEntryList::Store(std::string_view entry) {
    size_t need = sizeof(uint32_t) + entry.size();
    // An entry larger than a block gets a block of exactly its own size. The unused tail of the
    // previous block is abandoned, and blockSize_ records the newest block's size for MemoryBytes.
    if (blocks_.empty() || blockUsed_ + need > blockSize_) {
        blockSize_ = std::max(kBlockSize, need);
        blocks_.push_back(std::make_unique<char[]>(blockSize_));
        blockUsed_ = 0;
    }
    char* p = blocks_.back().get() + blockUsed_;
    uint32_t len = static_cast<uint32_t>(entry.size());
    std::memcpy(p, &len, sizeof len);
    std::memcpy(p + sizeof len, entry.data(), entry.size());
    blockUsed_ += need;
    return p;
}

void TEntryList::Add(std::string_view entry) {
    const char* p = Store(entry);
    // Jobs are mostly filled in order: try the end before searching.
    if (index_.empty() || !Less(entry, View(index_.back()))) {
        index_.push_back(p);
        return;
    }
    // upper_bound places the new entry after any equal ones, so duplicates keep the order in which
    // they were added.
    auto at = std::upper_bound(index_.begin(), index_.end(), entry,
                               [](std::string_view e, const char* q) { return Less(e, View(q)); });
    index_.insert(at, p);
}

void TEntryList::Clear() {
    index_.clear();
    index_.shrink_to_fit();
    blocks_.clear();
    blockUsed_ = blockSize_ = 0;
}

std::string_view TEntryList::operator[](int i) const { return View(index_.at(static_cast<size_t>(i))); }

std::pair<int, int> TEntryList::PageRange(int page) const {
    // The page is the first four characters, all digits in a well-formed
    // entry, so comparing those characters orders by page.
    char key[5];
    // Page 7 gives the key "0007". lo is the first entry whose page field is not below the key and
    // hi is the first above it; an absent page gives an empty range at its place.
    std::snprintf(key, sizeof key, "%04d", page);
    std::string_view k(key, 4);
    auto lo = std::lower_bound(index_.begin(), index_.end(), k,
                               [](const char* q, std::string_view key) { return View(q).substr(0, 4) < key; });
    auto hi = std::upper_bound(lo, index_.end(), k,
                               [](std::string_view key, const char* q) { return key < View(q).substr(0, 4); });
    return {static_cast<int>(lo - index_.begin()), static_cast<int>(hi - index_.begin())};
}

size_t TEntryList::MemoryBytes() const {
    size_t bytes = index_.capacity() * sizeof(const char*) + blocks_.capacity() * sizeof(blocks_[0]);
    // Each block but the newest is counted at the standard size, and the newest at blockSize_.
    for (size_t i = 0; i < blocks_.size(); ++i) bytes += i + 1 == blocks_.size() ? blockSize_ : kBlockSize;
    return bytes;
}

void TEntryList::Swap(TEntryList& other) noexcept {
    index_.swap(other.index_);
    blocks_.swap(other.blocks_);
    std::swap(blockUsed_, other.blockUsed_);
    std::swap(blockSize_, other.blockSize_);
}

}  // namespace nota
