// SPDX-License-Identifier: MIT
// Finding the first of two byte values in a short run of bytes, eight bytes a step: the lines of
// a day's text are short, and a library search call per line and per byte value costs more.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace morvanta {

/// Offset of the first byte in data[0, size) that is `a` or `b`; `size` when there is none.
inline std::size_t FindEitherByte(const char* data, std::size_t size, unsigned char a, unsigned char b) noexcept {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
        const std::uint64_t wantA = kOnes * a;
        const std::uint64_t wantB = kOnes * b;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            // A byte equal to the wanted one becomes zero; the lowest zero byte of a word sets
            // the lowest marked bit exactly (bits above it may be false marks, never below).
            const std::uint64_t x = word ^ wantA;
            const std::uint64_t y = word ^ wantB;
            const std::uint64_t marks = (((x - kOnes) & ~x) | ((y - kOnes) & ~y)) & kHighs;
            if (marks != 0) return i + static_cast<std::size_t>(std::countr_zero(marks) / 8);
        }
    }
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c == a || c == b) return i;
    }
    return size;
}

}  // namespace morvanta
