// SPDX-License-Identifier: MIT
// The PCL 5 commands of the PCL back end, appended byte for byte to a buffer: printer reset,
// duplex, page size, orientation, symbol set, font selection and cursor positioning.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace morvanta {

/// A growing byte buffer for the PCL stream; appending a short piece costs a few moves.
class PclBuffer {
public:
    /// Room for `capacity` bytes from the start, in memory aligned to a page.
    explicit PclBuffer(std::size_t capacity = 1 << 16) { grow(capacity); }

    std::string_view bytes() const noexcept { return {data_.get(), size_}; }
    std::size_t size() const noexcept { return size_; }
    void clear() noexcept { size_ = 0; }

    /// Where `n` more bytes go; commit() with the end of what was written.
    char* reserve(std::size_t n) {
        if (capacity_ - size_ < n) grow(2 * (size_ + n));
        return data_.get() + size_;
    }
    void commit(const char* end) noexcept { size_ = static_cast<std::size_t>(end - data_.get()); }
    void append(std::string_view bytes) {
        char* out = reserve(bytes.size());
        if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
        size_ += bytes.size();
    }

private:
    void grow(std::size_t capacity);

    struct Free {
        void operator()(char* p) const noexcept;
    };
    std::unique_ptr<char[], Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

/// Appends PCL commands to a buffer. ESC is 0x1B; numbers are decimal without leading zeros.
class PclCommands {
public:
    explicit PclCommands(PclBuffer& out) : out_(out) {}

    /// The bytes as they stand, without translation.
    void PclWrite(std::string_view bytes) { out_.append(bytes); }
    void PclReset();             ///< ESC E
    void PclDuplex(int n);       ///< ESC &l<n>S
    void PclPageSize(int n);     ///< ESC &l<n>A
    void PclOrientation(int n);  ///< ESC &l<n>O
    void PclSymbolSet(int n);    ///< ESC (<n>U
    /// ESC (s, then 1p for pitch 0 or 0p<pitch>h, then <height>v<style>s<weight>b<typeface>T;
    /// pitch and height with two decimals.
    void PclFont(int typeface, int weight, int style, double pitch, double height);
    /// An absolute cursor position in decipoints, then the text: one placed line. The position is
    /// ESC &a, the vertical part, the horizontal part, each with the digit 0 in the place of a
    /// relative position's sign: ESC &a090v01080H.
    void PclCursorAndText(int h, int v, std::string_view text);

private:
    /// ESC &a with both parts of a position that may be negative (its magnitude is written).
    void absoluteCursor(int h, int v);
    void command(char group, char parameter, int n, char terminator);
    void fontCommand(int typeface, int weight, int style, double pitch, double height);
    void real(double x);

    PclBuffer& out_;
    std::array<double, 5> fontArgs_{};
    std::string fontBytes_;
    // The horizontal part of the last placed line ("0540H"): a group's lines share it.
    int column_ = -1;
    char columnPart_[16] = {};
    std::size_t columnLength_ = 0;
};

namespace pcl_detail {

// Decimal digits of a non-negative value, written from the last digit back, two at a time.
inline char* decimal(char* out, unsigned value) noexcept {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    const int digits = value < 10       ? 1
                       : value < 100    ? 2
                       : value < 1000   ? 3
                       : value < 10000  ? 4
                       : value < 100000 ? 5
                                        : 10;
    if (digits == 10) {  // beyond any page position: the general way
        char text[16];
        const int n = std::snprintf(text, sizeof text, "%u", value);
        std::memcpy(out, text, static_cast<std::size_t>(n));
        return out + n;
    }
    char* const end = out + digits;
    char* p = end;
    while (value >= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * value, 2);
    } else {
        *--p = static_cast<char>('0' + value);
    }
    return end;
}

// Copies a short text with a few fixed-size moves, overlapping at the end, instead of a call.
inline void copyShort(char* out, const char* in, std::size_t n) noexcept {
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 <= n; i += 16) std::memcpy(out + i, in + i, 16);
        std::memcpy(out + n - 16, in + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else {
        for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
    }
}

// The column part of a placed line, "0<h>H" (h >= 0); returns its end. At most 12 bytes.
inline char* columnPart(char* out, int h) noexcept {
    *out = '0';
    char* end = decimal(out + 1, static_cast<unsigned>(h));
    *end++ = 'H';
    return end;
}

// The start of a placed line, ESC &a0<v>v (v >= 0); returns its end. At most 15 bytes.
inline char* rowPart(char* out, int v) noexcept {
    std::memcpy(out, "\x1B&a0", 4);
    out = decimal(out + 4, static_cast<unsigned>(v));
    *out++ = 'v';
    return out;
}

}  // namespace pcl_detail

/// Writes a run of placed lines at one column, each the bytes PclCursorAndText makes for it,
/// with one check for room for the whole run: a group's lines are the bulk of every stream.
class PclLineRun {
public:
    static constexpr std::size_t kMaxText = 80;

    /// Room for `lines` lines of up to kMaxText bytes at column `h`, h >= 0.
    PclLineRun(PclBuffer& out, int h, std::size_t lines);
    PclLineRun(const PclLineRun&) = delete;
    PclLineRun& operator=(const PclLineRun&) = delete;

    /// One line at row `v` >= 0, at most kMaxText bytes. kMaxText bytes are copied whatever its
    /// length, so that many must be readable from text.data(); the copy past its end is
    /// overwritten by the next line or left beyond the buffer's size.
    void place(int v, std::string_view text) noexcept {
        char* out = pcl_detail::rowPart(at_, v);
        std::memcpy(out, column_, sizeof column_);
        out += columnLength_;
        std::memcpy(out, text.data(), kMaxText);
        at_ = out + text.size();
    }
    /// Ends the run: the buffer holds every line placed.
    void finish() noexcept { out_.commit(at_); }

private:
    PclBuffer& out_;
    char* at_;
    char column_[16] = {};
    std::size_t columnLength_ = 0;
};

inline PclLineRun::PclLineRun(PclBuffer& out, int h, std::size_t lines) : out_(out) {
    // ESC &a0, five digits and v, the column part, the text.
    constexpr std::size_t kLineBytes = 4 + 10 + 1 + sizeof column_ + kMaxText;
    at_ = out.reserve(lines * kLineBytes + kLineBytes);
    columnLength_ = static_cast<std::size_t>(pcl_detail::columnPart(column_, h) - column_);
}

inline void PclCommands::PclCursorAndText(int h, int v, std::string_view text) {
    // Runs for every printed line: built in place, the column part reused from the line before.
    if (h < 0 || v < 0) {
        absoluteCursor(h, v);
        PclWrite(text);
        return;
    }
    if (h != column_) {
        column_ = h;
        columnLength_ = static_cast<std::size_t>(pcl_detail::columnPart(columnPart_, h) - columnPart_);
    }
    char* out = pcl_detail::rowPart(out_.reserve(16 + sizeof columnPart_ + text.size()), v);
    std::memcpy(out, columnPart_, sizeof columnPart_);
    out += columnLength_;
    pcl_detail::copyShort(out, text.data(), text.size());
    out_.commit(out + text.size());
}

}  // namespace morvanta
