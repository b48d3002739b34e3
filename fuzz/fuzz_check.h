// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// What every fuzz target shares: a failed property ends the run, so that libFuzzer keeps the
// input and a corpus replay fails, and a reader that turns the fuzzer's bytes into values.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quillmark::fuzz {

// Aborts with the property that failed: libFuzzer and the replay both report an abort.
inline void check(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "fuzz property failed: %s\n", property);
        std::abort();
    }
}

// Hands out the input bytes front to back; once they run out every value is zero.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return size_ == 0; }

    template <typename T> T take() {
        T value{};
        const std::size_t n = size_ < sizeof value ? size_ : sizeof value;
        if (n > 0) {
            std::memcpy(&value, data_, n);
        }
        data_ += n;
        size_ -= n;
        return value;
    }

    // A text of up to `maxLength` bytes: its length is the first byte taken.
    std::string text(std::size_t maxLength) {
        std::size_t n = take<std::uint8_t>() % (maxLength + 1);
        n = n < size_ ? n : size_;
        std::string s(reinterpret_cast<const char*>(data_), n);
        data_ += n;
        size_ -= n;
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

} // namespace quillmark::fuzz
