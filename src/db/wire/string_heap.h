// Append-only storage for the long strings, memos and blobs of a record
// store. Records hold a view into it; space is given back only when the whole
// store is cleared, which keeps a value one pointer and a length wide and
// makes storing it one copy instead of an allocation.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace nota {

class TStringHeap {
public:
    static constexpr size_t kChunkSize = 64 * 1024;

    // A copy of `bytes` that lives until Clear.
    std::string_view Store(std::string_view bytes);
    void Clear();

private:
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;
    size_t left_ = 0;
};

}  // namespace nota
