// SPDX-License-Identifier: MIT
// The page reader: byte classes are looked up in two tables made once per reader, so a line
// is gathered in one tight pass over the read buffer.
#include "layout/PageReader.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvanta {
namespace {

constexpr std::size_t kChunk = 1 << 16;

static_assert(PageBuffer::kSlotText >= PageReader::kMaxLineLength + PageReader::kOverrun,
              "a line is read straight into its slot");

enum Kind : unsigned char { kOrdinary = 0, kLineFeed = 1, kLineEnd = 2, kPageBreak = 3 };

}  // namespace

// clang-format off
const std::array<unsigned char, 128> HighCharTable = {
    // 0x80-0x9F: accented letters, currency signs
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    // 0xA0-0xAF: letters, fractions, guillemets
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x3C, 0x3E,
    // 0xB0-0xDF: shades, lines, corners and blocks
    0x5F, 0x2A, 0x23, 0x7C, 0x7C, 0x7C, 0x7C, 0x2B, 0x2B, 0x7C, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,
    0x2B, 0x2B, 0x2B, 0x7C, 0x2D, 0x2B, 0x7C, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x7C, 0x2D, 0x2B, 0x2B,
    0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A,
    // 0xE0-0xFF: Greek letters, mathematical signs
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
};
// clang-format on

// ---- PageBuffer ------------------------------------------------------------------------------

PageBuffer::PageBuffer() : slots_(std::make_unique<Slot[]>(kSlots)) {}

bool PageBuffer::append(std::string_view text) noexcept {
    if (count_ == kSlots) return false;
    Slot& s = slots_[static_cast<std::size_t>(count_++)];
    s.length = static_cast<unsigned char>(std::min(text.size(), kSlotText));
    std::memcpy(s.text, text.data(), s.length);
    return true;
}

// ---- PageReader ------------------------------------------------------------------------------

PageReader::PageReader(const std::filesystem::path& printFile, PageVariant variant)
    : file_(printFile), variant_(variant), chunk_(kChunk) {
    for (int b = 0; b < 256; ++b) {
        unsigned char c = static_cast<unsigned char>(b);
        if (variant == PageVariant::Windows && c >= 0x80) c = HighCharTable[c - 0x80];
        translate_[static_cast<std::size_t>(b)] = c;
        Kind kind = kOrdinary;
        if (c == 0x0C || (variant == PageVariant::Windows && c == 0x02))
            kind = kPageBreak;
        else if (c == 0x0D)
            kind = kLineEnd;
        else if (c == 0x0A)
            kind = kLineFeed;
        kind_[static_cast<std::size_t>(b)] = kind;
    }
}

bool PageReader::refill() {
    pos_ = 0;
    len_ = file_.read(chunk_.data(), chunk_.size());
    return len_ > 0;
}

int PageReader::ReadPageChar() {
    if (atEnd()) return kNoByte;
    const auto raw = static_cast<unsigned char>(chunk_[pos_++]);
    const unsigned char kind = kind_[raw];
    endOfPage_ = kind == kPageBreak;
    endOfLine_ = kind == kLineEnd || endOfPage_;
    return translate_[raw];
}

std::size_t PageReader::readLineInto(char* out) {
    const bool translate = variant_ == PageVariant::Windows;
    std::size_t n = 0;
    bool readAny = false;
    for (;;) {
        if (atEnd()) {
            // The last byte read was an ordinary one or LF: neither flag holds.
            if (readAny) endOfLine_ = endOfPage_ = false;
            return n;
        }
        readAny = true;
        const auto* const base = reinterpret_cast<const unsigned char*>(chunk_.data());
        const unsigned char* p = base + pos_;
        const unsigned char* const end = base + len_;
        // The LF of a CR LF pair is the usual first byte of a line: dropped here at once.
        if (*p == 0x0A) ++p;
        while (p < end) {
#if defined(__SSE2__)
            // Sixteen bytes at a time up to the first below 0x0E, the only bytes that can end a
            // line or a page or be dropped. The store may run up to 16 bytes past the line's
            // end, which `out` has room for; only the first 80 bytes count.
            while (end - p >= 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x0D)), bytes);
                const auto stops = static_cast<unsigned>(_mm_movemask_epi8(low));
                const unsigned run = stops != 0 ? static_cast<unsigned>(__builtin_ctz(stops)) : 16u;
                if (n < kMaxLineLength) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), bytes);
                    const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes)) & ((1u << run) - 1);
                    if (translate && high != 0)
                        for (unsigned i = 0; i < run; ++i)
                            out[n + i] = static_cast<char>(translate_[static_cast<unsigned char>(out[n + i])]);
                    n = std::min<std::size_t>(n + run, kMaxLineLength);
                }
                p += run;
                if (stops != 0) break;
            }
            if (p == end) break;
#endif
            const unsigned char raw = *p++;
            const unsigned char kind = kind_[raw];
            if (kind == kOrdinary) {
                if (n < kMaxLineLength) out[n++] = static_cast<char>(translate_[raw]);
            } else if (kind != kLineFeed) {
                pos_ = static_cast<std::size_t>(p - base);
                endOfPage_ = kind == kPageBreak;
                endOfLine_ = true;
                return n;
            }
        }
        pos_ = len_;
    }
}

std::string_view PageReader::ReadPageLine() {
    const std::size_t n = readLineInto(line_);
    return {line_, n};
}

void PageReader::ReadPage() {
    page_.count_ = 0;
    for (;;) {
        if (atEnd()) return;
        const bool room = page_.count_ < PageBuffer::kSlots;
        // Read straight into the next slot; a line the break ends, or one past the 480th,
        // is left there unused.
        PageBuffer::Slot* slot = room ? &page_.slots_[static_cast<std::size_t>(page_.count_)] : nullptr;
        const std::size_t n = readLineInto(room ? slot->text : line_);
        if (endOfPage_) return;
        if (room) {
            slot->length = static_cast<unsigned char>(n);
            ++page_.count_;
        }
    }
}

}  // namespace morvanta
