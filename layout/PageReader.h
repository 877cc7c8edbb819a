// SPDX-License-Identifier: MIT
// Turns the bytes of a print file into pages of at most 480 lines of at most 80 characters, in
// the system printer's variant (high bytes made ASCII, 0x02 breaks a page) or the PCL variant.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "layout/ByteMarks.h"
#include "platform/TextLines.h"

namespace morvanta {

/// Which back end a reader serves.
enum class PageVariant { SystemPrinter, Pcl };

/// The bytes of report text that the PCL variant reads as a space: the printer's control codes
/// that can stand in a line (backspace, tab, shift out and in, escape). Copied into the PCL
/// stream they would act on the printer rather than print: an escape starts a command (one
/// that resets the printer or ends the job among them), shift out changes the font of all that
/// follows, backspace and tab move the cursor across the columns the layout placed.
inline constexpr std::array<unsigned char, 5> PclControlBytes = {0x08, 0x09, 0x0E, 0x0F, 0x1B};

/// Entry i replaces byte 0x80 + i in the system printer's variant: box drawing becomes
/// | - + and shades, guillemets < >, every other high byte a space.
extern const std::array<unsigned char, 128> HighCharTable;

/// The lines of one page: up to 480, each read where it lies in the reader's bytes or kept in
/// a slot of its own of up to 127 bytes. The storage is allocated once and reused by every page;
/// lines above lineCount() are stale lines of earlier pages. Every line has at least 80 bytes
/// readable from its data().
class PageBuffer {
public:
    static constexpr int kSlots = 480;
    static constexpr std::size_t kSlotText = 127;

    PageBuffer();

    int lineCount() const noexcept { return count_; }
    /// Line n, 1-based, 1..lineCount().
    std::string_view line(int n) const noexcept {
        const auto i = static_cast<std::size_t>(n - 1);
        return {text_[i], length_[i]};
    }
    /// IsBlankLine of line n, found as the line was stored.
    bool isBlank(int n) const noexcept { return blank_[static_cast<std::size_t>(n - 1)] != 0; }
    void clear() noexcept { count_ = 0; }
    /// Adds a copy of a line (cut to 127 bytes); false, storing nothing, when the page is full.
    bool append(std::string_view text) noexcept;

private:
    friend class PageReader;
    static constexpr std::size_t kSlotStride = 128;
    char* slot(int i) noexcept { return own_.get() + static_cast<std::size_t>(i) * kSlotStride; }
    // Copies lines 0..count_-1 that lie in [from, to) into their own slots: those bytes are about
    // to be overwritten.
    void keep(const char* from, const char* to) noexcept;

    std::unique_ptr<const char*[]> text_;
    std::unique_ptr<unsigned char[]> length_;
    std::unique_ptr<unsigned char[]> blank_;
    std::unique_ptr<char[]> own_;
    int count_ = 0;
};

/// Reads a print file page by page. One reader serves one print run; its flags carry over from
/// one call to the next. Throws IoError when the file cannot be opened or read.
class PageReader {
public:
    static constexpr int kMaxLineLength = 80;

    /// With `ownCharacters`, the system printer's variant keeps the bytes from 0x80 up as they
    /// are, for a printer that draws the code page 437 characters themselves.
    PageReader(const std::filesystem::path& printFile, PageVariant variant, bool ownCharacters = false);
    /// A reader of the file from byte `from` on, as a reader of a file of just those bytes
    /// would read them: from the start of a page, the pages from there.
    PageReader(const std::filesystem::path& printFile, PageVariant variant, bool ownCharacters, std::uint64_t from);
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    /// True when every byte of the file has been read.
    bool atEnd() { return pos_ == len_ && !refill(); }
    /// Where in the file the next byte to read lies: before a ReadPage, where that page begins.
    std::uint64_t offset() const noexcept { return base_ + pos_; }

    /// Fills the page buffer with the next page; the line a page break ends is dropped.
    void ReadPage();

    bool EndOfLine() const noexcept { return endOfLine_; }
    bool EndOfPage() const noexcept { return endOfPage_; }
    int PageLineCount() const noexcept { return page_.lineCount(); }
    const PageBuffer& page() const noexcept { return page_; }
    PageVariant variant() const noexcept { return variant_; }

private:
    bool refill();
    // Room in the maps for the marks of `bytes` bytes.
    void mapFor(std::size_t bytes);
    // Marks, for every byte of the read buffer, whether it is up to lowest_ (it may end a line or
    // a page, or be dropped), above 0x20 (it makes a line non-blank) and from 0x80 up.
    void markBytes();
    // Position of the first byte up to lowest_ at or after `from`; the buffer's end if none.
    std::size_t nextLow(std::size_t from) const noexcept;
    // Reads one line into `out`, which has room for PageBuffer::kSlotText bytes (reading
    // scribbles past the line's end); returns its length, and in `text` whether a stored byte
    // is above 0x20.
    std::size_t readLineInto(char* out, bool& text);
    // The usual line, found at once and left where it lies: an optional LF of the line before,
    // then up to 80 bytes without a control byte (or, for the system printer, a high byte) ended
    // by CR or a page break inside the block read. Its start and length, and in `text` whether a
    // byte of it is above 0x20; false, having read nothing, for any other line.
    bool findPlainLine(std::size_t& from, std::size_t& length, bool& text) noexcept;

    std::unique_ptr<ByteFile> file_;
    std::uint64_t base_ = 0;  // where in the file data_[0] lies
    PageVariant variant_;
    bool translateHigh_;  // high bytes become their look-alikes
    // Per byte: the byte as the layout sees it, and whether it ends a line or a page.
    std::array<unsigned char, 256> translate_{};
    std::array<unsigned char, 256> kind_{};
    std::vector<char> chunk_;  // the block read from the file
    char* data_ = nullptr;     // the bytes being read, in chunk_
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    // One bit per byte of data_, 64 to a word: see markBytes.
    // Not cleared: only the words of the bytes marked are read.
    std::unique_ptr<std::uint64_t[]> low_;
    std::unique_ptr<std::uint64_t[]> shown_;
    std::unique_ptr<std::uint64_t[]> high_;
    std::size_t mapWords_ = 0;
    MarkPath markPath_;
    unsigned char lowest_;  // the bytes up to it are marked low: looked at one by one
    bool endOfLine_ = false;
    bool endOfPage_ = false;
    PageBuffer page_;
    char line_[PageBuffer::kSlotText];
};

}  // namespace morvanta
