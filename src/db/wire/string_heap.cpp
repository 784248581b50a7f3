#include "db/wire/string_heap.h"

#include <cstring>

namespace nota {

std::string_view TStringHeap::Store(std::string_view bytes) {
    const size_t n = bytes.size();
    if (n == 0) return std::string_view("", 0);
    if (n > kChunkSize / 4) {
        // Large values get a chunk of their own so they do not waste the tail of a shared one.
        chunks_.emplace_back(new char[n]);
        std::memcpy(chunks_.back().get(), bytes.data(), n);
        return {chunks_.back().get(), n};
    }
    if (n > left_) {
        chunks_.emplace_back(new char[kChunkSize]);
        free_ = chunks_.back().get();
        left_ = kChunkSize;
    }
    char* at = free_;
    std::memcpy(at, bytes.data(), n);
    free_ += n;
    left_ -= n;
    return {at, n};
}

void TStringHeap::Clear() {
    chunks_.clear();
    free_ = nullptr;
    left_ = 0;
}

}  // namespace nota
