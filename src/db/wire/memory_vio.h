// A transport over memory: reads are served from a byte string given in
// advance, writes are collected. The fuzz target feeds replies through it,
// and unit tests check the exact bytes the client sends.
#pragma once

#include <string>

#include "db/wire/vio.h"

namespace nota {

class TMySqlVioMemory : public TMySqlVio {
public:
    explicit TMySqlVioMemory(std::string input = {}) : input_(std::move(input)) {}

    [[nodiscard]] bool Connect() override {
        open_ = true;
        return true;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    void SetTimeout(int) override {}
    [[nodiscard]] size_t Read(void* buffer, size_t size) override;
    [[nodiscard]] size_t Write(const void* buffer, size_t size) override;
    std::string Description() const override { return "memory"; }

    const std::string& Written() const { return written_; }

private:
    std::string input_;
    size_t pos_ = 0;
    std::string written_;
    bool open_ = false;
};

}  // namespace nota
