// SPDX-License-Identifier: MIT
// The page reader's marks of a block of bytes, one bit per byte and 64 to a word, made by the
// widest vector instructions the processor has; every way gives the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvanta {

/// The instructions a block is marked with.
enum class MarkPath { Portable, Avx2, Avx512 };

/// Where the marks go: for each 64 bytes one word of each map.
struct ByteMarkMaps {
    std::uint64_t* low;    ///< bytes up to the `lowest` given: they may end a line or a page, or be changed
    std::uint64_t* shown;  ///< bytes above 0x20; high bytes not when marked in `high`
    std::uint64_t* high;   ///< bytes from 0x80 up; left alone unless `withHigh`
};

/// Marks bytes[0, 64 * words) into the maps: in `low` every byte up to `lowest` (at least 0x0D).
/// With `withHigh` false (a variant that shows high bytes as they are), `shown` marks every byte
/// above 0x20 and `high` is not written; with it true, high bytes are marked in `high` and not
/// in `shown`.
void MarkBytes(const unsigned char* bytes, std::size_t words, bool withHigh, unsigned char lowest,
               const ByteMarkMaps& maps, MarkPath path) noexcept;

/// True when this processor can run `path`.
bool MarkPathSupported(MarkPath path) noexcept;

/// The fastest path this processor runs.
MarkPath BestMarkPath() noexcept;

}  // namespace morvanta
