// SPDX-License-Identifier: MIT
// What the fuzz targets share: a failed invariant as an exception of its own, a scratch working
// folder reused from input to input, a snapshot of a folder tree, and small reference models of
// the text rules that the targets compare the real code with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WorkingFolder.h"

#include "tests/support/LineRule.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta::fuzz {

/// A broken invariant. Never caught by a target, so libFuzzer sees the abort and the replay test
/// sees the message.
class InvariantViolation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

[[noreturn]] void fail(const std::string& what);

#define FUZZ_CHECK(condition, what)                                                                                   \
    do {                                                                                                              \
        if (!(condition))                                                                                             \
            ::morvanta::fuzz::fail(std::string(__FILE_NAME__ ":") + std::to_string(__LINE__) + ": " #condition ": " + \
                                   (what));                                                                           \
    } while (0)

/// A working folder of its own for this process, emptied and set up afresh (Data, Exec, Help,
/// Archive) by reset(). It sits two levels below a private base folder, so a file that escapes
/// the working folder shows up in the base.
class ScratchFolder {
public:
    static ScratchFolder& instance();

    /// Removes everything below the base and makes the working folder and its four subfolders.
    void reset();
    const WorkingFolder& folder() const { return folder_; }
    const std::filesystem::path& root() const { return folder_.root(); }
    const std::filesystem::path& base() const { return base_; }

    void write(std::string_view name, std::string_view bytes) const;
    std::string read(std::string_view name) const;

    ~ScratchFolder();

private:
    ScratchFolder();
    std::filesystem::path base_;
    WorkingFolder folder_;
};

/// One entry of a folder tree: its kind, inode and bytes (for files).
struct TreeEntry {
    bool directory = false;
    std::uint64_t inode = 0;
    std::string bytes;
    bool operator==(const TreeEntry&) const = default;
};

/// The bytes of a file, read in one go.
std::string fileBytes(const std::filesystem::path& path);

/// Every entry below `top`, keyed by its path relative to `top`.
using TreeSnapshot = std::map<std::string, TreeEntry>;
TreeSnapshot snapshotTree(const std::filesystem::path& top);

using test::linesByRule;  // lines by the system's rules, one byte at a time

using test::joinCrLf;  // lines joined with CR LF after each

/// The pages of a print file as the page reader's rules make them: at most 480 lines of at most
/// 80 bytes; CR ends a line, LF is dropped, a page break ends the page and drops the line it
/// ends. `windows` selects the system printer variant (high bytes replaced, 0x02 breaks a page);
/// in the PCL variant the printer's control codes in a line are spaces.
std::vector<std::vector<std::string>> referencePages(std::string_view bytes, bool windows);

/// True when no byte of the line is above 0x20.
bool blankLine(std::string_view line);

/// The blocks (runs of non-blank lines) of a page.
std::vector<std::vector<std::string>> blocksOf(const std::vector<std::string>& page);

/// Checks that `groups` (each a list of printed lines, "" for a separator) are the blocks of
/// `page` cut into the expected number of contiguous groups, with one separator between two
/// blocks, and, for pages of few blocks, that the cut is the earliest with the largest product of
/// heights. `linesPerGroup` decides the expected group count.
void checkGroups(const std::vector<std::string>& page, const std::vector<std::vector<std::string>>& groups,
                 int linesPerGroup, const std::string& where);

/// num / den rounded to the nearest integer, halves to even (den > 0, num >= 0).
long long roundHalfEven(long long num, long long den);

/// A little-endian reader over the fuzz input that yields zeros once the input is used up.
class InputBytes {
public:
    InputBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t word() {
        const std::uint16_t lo = byte();
        return static_cast<std::uint16_t>(lo | (byte() << 8));
    }
    /// The rest of the input.
    std::string_view rest() {
        const std::size_t at = pos_ < size_ ? pos_ : size_;
        pos_ = size_;
        return {reinterpret_cast<const char*>(data_) + at, size_ - at};
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace morvanta::fuzz
