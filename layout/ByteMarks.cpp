// SPDX-License-Identifier: MIT
// Byte marks in three widths: 16 bytes a step (the baseline every x86-64 processor has), 32
// with AVX2 and 64 with AVX-512BW, the wider ones chosen at run time by a processor check.
#include "layout/ByteMarks.h"

#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Turns each 64 bytes of input into one 64-bit word per map, bit i standing for byte i: bytes up
// to a given limit, bytes above a blank and, on request, bytes with the top bit set. MarkBytes
// hands the whole run to one of three routines, which set the same bits, so the path has no
// bearing on the result. It does not ask the processor itself: a wide path must first be confirmed
// by MarkPathSupported or come from BestMarkPath.
#define MORVANTA_WIDE_MARKS 1
#endif

namespace morvanta {
namespace {

// `words` counts blocks of 64 bytes, so 3 words read 192 bytes and each map written needs room for
// 3 entries. Without `withHigh`, maps.high is not touched.
void markPortable(const unsigned char* bytes, std::size_t words, bool withHigh, unsigned char lowest,
                  const ByteMarkMaps& maps) noexcept {
    for (std::size_t w = 0; w < words; ++w, bytes += 64) {
        std::uint64_t low = 0;
        std::uint64_t above = 0;
        std::uint64_t high = 0;
#if defined(__SSE2__)
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * v));
            // SSE2 compares bytes for order only as signed values, which would put 0x80 and up
            // below zero. The unsigned minimum equals the byte exactly when the byte is at or
            // below the limit: with a limit of 0x20, 0x1F stays 0x1F and is marked, while 0x41
            // becomes 0x20 and is not.
            const __m128i isLow = _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(static_cast<char>(lowest))), b);
            // The same trick with the maximum tests for 0x21 or more, which is the plain loop's ">
            // 0x20".
            const __m128i isAbove = _mm_cmpeq_epi8(_mm_max_epu8(b, _mm_set1_epi8(0x21)), b);
            // Each step gives 16 bits, widened to 64 before the shift: step 2 fills bits 32 to 47.
            low |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(isLow))} << (16 * v);
            above |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(isAbove))} << (16 * v);
            // The mask is made of the top bit of each byte, so no comparison is needed to find
            // 0x80 and up.
            if (withHigh) high |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(b))} << (16 * v);
        }
#else
        for (int i = 0; i < 64; ++i) {
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (bytes[i] <= lowest) low |= bit;
            if (bytes[i] > 0x20) above |= bit;
            if (bytes[i] >= 0x80) high |= bit;
        }
#endif
        maps.low[w] = low;
        if (withHigh) {
            maps.high[w] = high;
            // A byte such as 0xE9 is above a blank, but here it counts as high and not as shown.
            // Without `withHigh` it stays in shown.
            maps.shown[w] = above & ~high;
        } else {
            maps.shown[w] = above;
        }
    }
}

#if defined(MORVANTA_WIDE_MARKS)

// The top bits of the 64 bytes in two vectors.
__attribute__((target("avx2"))) inline std::uint64_t bits(__m256i lo, __m256i hi) noexcept {
    // A mask with its byte 31 marked is a negative int; the step through uint32_t keeps the sign
    // from spreading into the bits of the second vector.
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(lo))} |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))} << 32;
}

// The target attribute allows AVX2 instructions in this function alone, while the rest of the file
// still runs on the baseline. On a processor without them the call would end in an illegal
// instruction.
__attribute__((target("avx2"))) void markAvx2(const unsigned char* bytes, std::size_t words, bool withHigh,
                                              unsigned char lowestByte, const ByteMarkMaps& maps) noexcept {
    const __m256i lowest = _mm256_set1_epi8(static_cast<char>(lowestByte));
    const __m256i above = _mm256_set1_epi8(0x21);
    for (std::size_t w = 0; w < words; ++w, bytes += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
        maps.low[w] =
            bits(_mm256_cmpeq_epi8(_mm256_min_epu8(a, lowest), a), _mm256_cmpeq_epi8(_mm256_min_epu8(b, lowest), b));
        const std::uint64_t shown =
            bits(_mm256_cmpeq_epi8(_mm256_max_epu8(a, above), a), _mm256_cmpeq_epi8(_mm256_max_epu8(b, above), b));
        if (withHigh) {
            const std::uint64_t high = bits(a, b);
            maps.high[w] = high;
            maps.shown[w] = shown & ~high;
        } else {
            maps.shown[w] = shown;
        }
    }
}

__attribute__((target("avx512f,avx512bw"))) void markAvx512(const unsigned char* bytes, std::size_t words,
                                                            bool withHigh, unsigned char lowestByte,
                                                            const ByteMarkMaps& maps) noexcept {
    const __m512i lowest = _mm512_set1_epi8(static_cast<char>(lowestByte));
    const __m512i blank = _mm512_set1_epi8(0x20);
    for (std::size_t w = 0; w < words; ++w, bytes += 64) {
        const __m512i b = _mm512_loadu_si512(bytes);
        // AVX-512BW compares unsigned bytes directly and yields the 64-bit mask at once, so the
        // minimum and maximum detour is not needed.
        maps.low[w] = _mm512_cmple_epu8_mask(b, lowest);
        const std::uint64_t shown = _mm512_cmpgt_epu8_mask(b, blank);
        if (withHigh) {
            const std::uint64_t high = _mm512_movepi8_mask(b);
            maps.high[w] = high;
            maps.shown[w] = shown & ~high;
        } else {
            maps.shown[w] = shown;
        }
    }
}

#endif

}  // namespace

void MarkBytes(const unsigned char* bytes, std::size_t words, bool withHigh, unsigned char lowest,
               const ByteMarkMaps& maps, MarkPath path) noexcept {
#if defined(MORVANTA_WIDE_MARKS)
    // Where the wide routines are not compiled in, these two tests are gone and every path ends in
    // markPortable.
    if (path == MarkPath::Avx512) return markAvx512(bytes, words, withHigh, lowest, maps);
    if (path == MarkPath::Avx2) return markAvx2(bytes, words, withHigh, lowest, maps);
#endif
    (void)path;
    markPortable(bytes, words, withHigh, lowest, maps);
}

bool MarkPathSupported(MarkPath path) noexcept {
    switch (path) {
    case MarkPath::Portable: return true;
#if defined(MORVANTA_WIDE_MARKS)
    case MarkPath::Avx2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
    case MarkPath::Avx512:
        __builtin_cpu_init();
        // Both are asked for because markAvx512 is compiled for both: the byte comparisons belong
        // to BW, not to the AVX-512 foundation.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
    // On other processor families the two wide paths end here as well.
    default: return false;
    }
}

MarkPath BestMarkPath() noexcept {
    // Widest first, as the first supported path is returned.
    for (const MarkPath path : {MarkPath::Avx512, MarkPath::Avx2})
        if (MarkPathSupported(path)) return path;
    return MarkPath::Portable;
}

}  // namespace morvanta
