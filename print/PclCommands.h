// SPDX-License-Identifier: MIT
// The PCL 5 commands of the PCL back end, appended byte for byte to a buffer: printer reset,
// duplex, page size, orientation, symbol set, font selection and cursor positioning.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace morvanta {

/// A growing byte buffer for the PCL stream; appending a short piece costs a few moves.
class PclBuffer {
public:
    PclBuffer() { grow(1 << 16); }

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

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

/// Appends PCL commands to a buffer. ESC is 0x1B; numbers are decimal without leading zeros.
class PclCommands {
public:
    explicit PclCommands(PclBuffer& out) : out_(out) {}

    /// The bytes as they stand, without translation.
    void PclWrite(std::string_view bytes) { out_.append(bytes); }
    void PclReset();                  ///< ESC E
    void PclDuplex(int n);            ///< ESC &l<n>S
    void PclPageSize(int n);          ///< ESC &l<n>A
    void PclOrientation(int n);       ///< ESC &l<n>O
    void PclSymbolSet(int n);         ///< ESC (<n>U
    /// ESC (s, then 1p for pitch 0 or 0p<pitch>h, then <height>v<style>s<weight>b<typeface>T;
    /// pitch and height with two decimals.
    void PclFont(int typeface, int weight, int style, double pitch, double height);
    /// ESC &a, the vertical part (v or r), the horizontal part (H or C). A relative position
    /// carries its sign, an absolute one the digit 0 in its place: ESC &a090v01080H.
    void PclCursor(int h, int v, bool decipoints, bool relative);
    /// An absolute cursor position in decipoints, then the text: one placed line.
    void PclCursorAndText(int h, int v, std::string_view text);

private:
    void command(char group, char parameter, int n, char terminator);
    void real(double x);

    PclBuffer& out_;
    // The horizontal part of the last placed line ("0540H"): a group's lines share it.
    int column_ = -1;
    char columnPart_[16] = {};
    std::size_t columnLength_ = 0;
};

}  // namespace morvanta
