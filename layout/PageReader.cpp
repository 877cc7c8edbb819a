// SPDX-License-Identifier: MIT
// The page reader: each block read from the file is first marked, 64 bytes a step, with the
// bytes that can end a line or a page; a line is then the run up to the next marked byte,
// copied whole, so the work per line hardly depends on its length.
#include "layout/PageReader.h"

#include "layout/ByteMarks.h"
#include "layout/ColumnSplit.h"

#include <algorithm>
#include <cstring>

#include "platform/IoError.h"

namespace morvanta {
namespace {

constexpr std::size_t kChunk = 1 << 16;
// Bytes after the data of a block: CR bytes, so the end of the data is always marked, and room
// for reading a whole line's worth of vectors past it.
constexpr std::size_t kPad = 128;
static_assert(kPad >= 64 + 16, "the padding holds the marked end and a line's moves past it");

static_assert(PageBuffer::kSlotText >= PageReader::kMaxLineLength + 15, "a line is read straight into its slot");
static_assert(kPad >= PageReader::kMaxLineLength, "a line left where it lies has 80 bytes readable");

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

// Not cleared: a line is written before it is read, and a short page never touches the memory
// of the slots it does not use.
PageBuffer::PageBuffer()
    : text_(std::make_unique_for_overwrite<const char*[]>(kSlots)),
      length_(std::make_unique_for_overwrite<unsigned char[]>(kSlots)),
      blank_(std::make_unique_for_overwrite<unsigned char[]>(kSlots)),
      own_(std::make_unique_for_overwrite<char[]>(kSlots * kSlotStride)) {}

bool PageBuffer::append(std::string_view text) noexcept {
    if (count_ == kSlots) return false;
    const auto i = static_cast<std::size_t>(count_);
    char* const out = slot(count_);
    length_[i] = static_cast<unsigned char>(std::min(text.size(), kSlotText));
    std::memcpy(out, text.data(), length_[i]);
    text_[i] = out;
    blank_[i] = IsBlankLine({out, length_[i]});
    ++count_;
    return true;
}

void PageBuffer::keep(const char* from, const char* to) noexcept {
    for (int n = 0; n < count_; ++n) {
        const auto i = static_cast<std::size_t>(n);
        if (text_[i] < from || text_[i] >= to) continue;
        std::memcpy(slot(n), text_[i], PageReader::kMaxLineLength);
        text_[i] = slot(n);
    }
}

// ---- PageReader ------------------------------------------------------------------------------

namespace {

// True when a bit is set in positions [from, to) of a bit map; from < to.
inline bool anyBits(const std::uint64_t* map, std::size_t from, std::size_t to) noexcept {
    const std::size_t first = from >> 6;
    const std::size_t last = (to - 1) >> 6;
    const std::uint64_t head = ~std::uint64_t{0} << (from & 63);
    const std::uint64_t tail = ~std::uint64_t{0} >> (63 - ((to - 1) & 63));
    if (first == last) return (map[first] & head & tail) != 0;
    if ((map[first] & head) != 0) return true;
    for (std::size_t w = first + 1; w < last; ++w)
        if (map[w] != 0) return true;
    return (map[last] & tail) != 0;
}

}  // namespace

PageReader::PageReader(const std::filesystem::path& printFile, PageVariant variant, bool ownCharacters)
    : file_(std::make_unique<ByteFile>(printFile)),
      variant_(variant),
      translateHigh_(variant == PageVariant::SystemPrinter && !ownCharacters),
      markPath_(BestMarkPath()),
      lowest_(variant == PageVariant::Pcl ? 0x1B : 0x0D) {
    static_assert(*std::max_element(PclControlBytes.begin(), PclControlBytes.end()) == 0x1B);
    for (int b = 0; b < 256; ++b) {
        unsigned char c = static_cast<unsigned char>(b);
        if (translateHigh_ && c >= 0x80) c = HighCharTable[c - 0x80];
        if (variant == PageVariant::Pcl &&
            std::find(PclControlBytes.begin(), PclControlBytes.end(), c) != PclControlBytes.end())
            c = ' ';
        translate_[static_cast<std::size_t>(b)] = c;
        Kind kind = kOrdinary;
        if (c == 0x0C || (variant == PageVariant::SystemPrinter && c == 0x02))
            kind = kPageBreak;
        else if (c == 0x0D)
            kind = kLineEnd;
        else if (c == 0x0A)
            kind = kLineFeed;
        kind_[static_cast<std::size_t>(b)] = kind;
    }
    chunk_.resize(kChunk + kPad);
    data_ = chunk_.data();
    mapFor(kChunk);
}

PageReader::PageReader(const std::filesystem::path& printFile, PageVariant variant, bool ownCharacters,
                       std::uint64_t from)
    : PageReader(printFile, variant, ownCharacters) {
    file_->seek(from);
    base_ = from;
}

void PageReader::mapFor(std::size_t bytes) {
    // The maps of the PCL variant's high bytes are never read.
    const std::size_t words = bytes / 64 + 1;
    if (mapWords_ >= words) return;
    low_ = std::make_unique_for_overwrite<std::uint64_t[]>(words);
    shown_ = std::make_unique_for_overwrite<std::uint64_t[]>(words);
    if (translateHigh_) high_ = std::make_unique_for_overwrite<std::uint64_t[]>(words);
    mapWords_ = words;
}

bool PageReader::refill() {
    // The lines of the page being read that lie in the block move to their slots first.
    page_.keep(data_, data_ + len_ + kPad);
    pos_ = 0;
    base_ += len_;
    len_ = file_->read(data_, kChunk);
    if (len_ == 0) return false;
    markBytes();
    return true;
}

void PageReader::markBytes() {
    std::memset(data_ + len_, 0x0D, kPad);
    const std::size_t words = len_ / 64 + 1;  // the word that holds the end of the data too
    // High bytes are translated for the system printer: their look-alike decides.
    MarkBytes(reinterpret_cast<const unsigned char*>(data_), words, translateHigh_, lowest_,
              {low_.get(), shown_.get(), high_.get()}, markPath_);
}

inline std::size_t PageReader::nextLow(std::size_t from) const noexcept {
    std::size_t w = from >> 6;
    std::uint64_t bits = low_[w] & (~std::uint64_t{0} << (from & 63));
    while (bits == 0) bits = low_[++w];  // the end of the data is marked: this stops
    return std::min((w << 6) + static_cast<std::size_t>(__builtin_ctzll(bits)), len_);
}

inline std::size_t PageReader::readLineInto(char* out, bool& text) {
    const char* const data = data_;
    std::size_t n = 0;
    bool visible = false;
    bool readAny = false;
    for (;;) {
        if (atEnd()) {
            // The last byte read was an ordinary one or LF: neither flag holds.
            if (readAny) endOfLine_ = endOfPage_ = false;
            text = visible;
            return n;
        }
        readAny = true;
        // The LF of a CR LF pair is the usual first byte of a line: dropped at once.
        if (data[pos_] == 0x0A && ++pos_ == len_) continue;

        const std::size_t stop = nextLow(pos_);
        if (stop > pos_ && n < static_cast<std::size_t>(kMaxLineLength)) {
            const std::size_t keep = std::min(stop - pos_, static_cast<std::size_t>(kMaxLineLength) - n);
            // In whole 16-byte moves: the buffer has padding after its data and `out` room for
            // a slot's 127 bytes, so the moves may run past the run's end. A line's first run
            // (nearly always the whole line) takes five moves, whatever its length.
            if (n == 0)
                std::memcpy(out, data + pos_, kMaxLineLength);
            else
                for (std::size_t i = 0; i < keep; i += 16) std::memcpy(out + n + i, data + pos_ + i, 16);
            visible = visible || anyBits(shown_.get(), pos_, pos_ + keep);
            if (translateHigh_ && anyBits(high_.get(), pos_, pos_ + keep)) {
                for (std::size_t i = n; i < n + keep; ++i) {
                    const unsigned char c = translate_[static_cast<unsigned char>(out[i])];
                    out[i] = static_cast<char>(c);
                    visible = visible || c > 0x20;
                }
            }
            n += keep;
        }
        pos_ = stop;
        if (stop == len_) continue;

        const auto raw = static_cast<unsigned char>(data[pos_++]);
        const unsigned char kind = kind_[raw];
        if (kind == kOrdinary) {  // a control byte kept in the line, such as a tab
            if (n < static_cast<std::size_t>(kMaxLineLength)) out[n++] = static_cast<char>(translate_[raw]);
        } else if (kind != kLineFeed) {
            endOfPage_ = kind == kPageBreak;
            endOfLine_ = true;
            text = visible;
            return n;
        }
    }
}

inline bool PageReader::findPlainLine(std::size_t& from, std::size_t& length, bool& text) noexcept {
    const char* const data = data_;
    std::size_t start = pos_;
    start += data[start] == 0x0A;  // at most len_: the padding after the data holds no LF
    const std::size_t stop = nextLow(start);
    if (stop == len_ || stop - start > static_cast<std::size_t>(kMaxLineLength)) return false;
    const unsigned char kind = kind_[static_cast<unsigned char>(data[stop])];
    if (kind != kLineEnd && kind != kPageBreak) return false;
    const bool any = stop > start;
    if (translateHigh_ && any && anyBits(high_.get(), start, stop)) return false;
    text = any && anyBits(shown_.get(), start, stop);
    from = start;
    length = stop - start;
    pos_ = stop + 1;
    endOfPage_ = kind == kPageBreak;
    endOfLine_ = true;
    return true;
}

void PageReader::ReadPage() {
    int count = 0;
    page_.count_ = 0;
    for (;;) {
        // The lines so far are the page's while a block is read: they may need keeping.
        if (pos_ == len_) page_.count_ = count;
        if (atEnd()) break;
        const bool room = count < PageBuffer::kSlots;
        const auto i = static_cast<std::size_t>(count);
        bool text = false;
        std::size_t from = 0;
        std::size_t n = 0;
        if (findPlainLine(from, n, text)) {
            // The usual line stays where it was read.
            if (endOfPage_) break;
            if (room) page_.text_[i] = data_ + from;
        } else {
            // Any other line is read into its slot; a line the break ends, or one past the
            // 480th, is left there unused.
            page_.count_ = count;
            char* const out = room ? page_.slot(count) : line_;
            n = readLineInto(out, text);
            if (endOfPage_) break;
            if (room) page_.text_[i] = out;
        }
        if (room) {
            page_.length_[i] = static_cast<unsigned char>(n);
            page_.blank_[i] = !text;
            ++count;
        }
    }
    page_.count_ = count;
}

}  // namespace morvanta
