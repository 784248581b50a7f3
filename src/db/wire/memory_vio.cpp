/*
 * Serves reads from a fixed input string through a cursor and collects every write; both return 0
 * while closed.
 */
#include "db/wire/memory_vio.h"

#include <cstring>

namespace nota {

size_t TMySqlVioMemory::Read(void* buffer, size_t size) {
    if (!open_) return 0;
    const size_t n = std::min(size, input_.size() - pos_);
    if (n > 0) std::memcpy(buffer, input_.data() + pos_, n);
    pos_ += n;
    // A short read still returns the bytes copied; only this error text marks that the input ran
    // out.
    if (n < size) lastError_ = "end of input";
    return n;
}

size_t TMySqlVioMemory::Write(const void* buffer, size_t size) {
    if (!open_) return 0;
    written_.append(static_cast<const char*>(buffer), size);
    return size;
}

}  // namespace nota
