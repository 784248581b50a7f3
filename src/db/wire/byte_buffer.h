// A growable byte buffer that does not clear what it grows into: packets up
// to 16 MB and more are read into it, and zeroing them first would double
// the cost of every large read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace nota {

class TByteBuffer {
public:
    explicit TByteBuffer(size_t capacity = 8192) : data_(new uint8_t[capacity]), capacity_(capacity) {}

    uint8_t* Data() { return data_.get(); }
    const uint8_t* Data() const { return data_.get(); }
    size_t Size() const { return size_; }
    std::string_view View(size_t from = 0) const {
        return {reinterpret_cast<const char*>(data_.get()) + from, size_ - from};
    }

    void Clear() { size_ = 0; }
    // New bytes are left as they were.
    void Resize(size_t size) {
        Reserve(size);
        size_ = size;
    }
    void Reserve(size_t capacity) {
        if (capacity <= capacity_) return;
        size_t grown = capacity_ * 2;
        if (grown < capacity) grown = capacity;
        std::unique_ptr<uint8_t[]> bigger(new uint8_t[grown]);
        if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = grown;
    }
    void Append(const void* bytes, size_t n) {
        Reserve(size_ + n);
        if (n > 0) std::memcpy(data_.get() + size_, bytes, n);
        size_ += n;
    }
    void Append(std::string_view bytes) { Append(bytes.data(), bytes.size()); }
    void AppendByte(uint8_t b) {
        if (size_ == capacity_) Reserve(size_ + 1);
        data_[size_++] = b;
    }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t capacity_;
    size_t size_ = 0;
};

}  // namespace nota
