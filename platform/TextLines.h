// SPDX-License-Identifier: MIT
// Reading and writing text lines by the system's one set of rules: a line ends at LF, a CR is
// never part of a line, Ctrl-Z ends the text, and every written line ends in CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <memory>
#include <utility>
#include <vector>

#include "platform/SafeFiles.h"

namespace morvanta {

/// Buffered byte reader over a file opened read-only by openForReading(). Throws IoError.
class ByteFile {
public:
    explicit ByteFile(const std::filesystem::path& path, ReadOrigin origin = ReadOrigin::Own);
    ~ByteFile();
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;

    /// Reads up to `size` bytes; returns the count, 0 only at the end of the file.
    std::size_t read(char* data, std::size_t size);
    /// True when every byte has been read.
    bool atEnd();
    /// Next byte, or -1 at the end of the file.
    int get() {
        if (pos_ == len_ && !refill()) return -1;
        return static_cast<unsigned char>(buf_[pos_++]);
    }
    /// The bytes read ahead and not yet taken, refilled when none are left; empty only at the
    /// end of the file. Valid until the next call on this file.
    std::string_view buffered() {
        if (pos_ == len_ && !refill()) return {};
        return {buf_.data() + pos_, len_ - pos_};
    }
    /// Takes the first `size` bytes of buffered().
    void consume(std::size_t size) { pos_ += size; }
    /// Reads on from byte `offset` of the file; what was read ahead is dropped.
    void seek(std::uint64_t offset);
    const std::filesystem::path& path() const noexcept { return path_; }
    /// The file's size in bytes as it was opened.
    std::uintmax_t size() const;
    /// The file's permission bits: what is written from it is to be readable by no more people.
    unsigned permissions() const;

private:
    bool refill();
    std::size_t readSome(char* data, std::size_t size);

    std::filesystem::path path_;
    int fd_ = -1;
    std::vector<char> buf_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool eof_ = false;
};

/// Splits text into lines. Any CR is dropped, Ctrl-Z ends the text, and a last line without LF
/// counts when any byte of it was seen.
class TextReader {
public:
    explicit TextReader(const std::filesystem::path& path, ReadOrigin origin = ReadOrigin::Own);

    /// Next line into `line` (without its line end); false at the end of the text.
    bool next(std::string& line);
    const std::filesystem::path& path() const noexcept { return file_.path(); }
    std::uintmax_t size() const { return file_.size(); }
    unsigned permissions() const { return file_.permissions(); }

private:
    ByteFile file_;
    bool ended_ = false;
};

/// The lines of a text that arrives in pieces, by the same rules as TextReader whatever the
/// pieces: each line goes to `onLine` (the view is valid during the call only), most of them
/// straight from the piece that holds them.
class LineStream {
public:
    using OnLine = std::function<void(std::string_view line)>;
    explicit LineStream(OnLine onLine) : onLine_(std::move(onLine)) {}

    void add(std::string_view piece);
    /// The end of the text: a last line without LF counts when any byte of it was seen.
    void finish();

private:
    OnLine onLine_;
    std::string line_;    // a line begun in an earlier piece, or one with bytes to drop
    bool seen_ = false;   // bytes of the line were seen in an earlier piece
    bool ended_ = false;  // a Ctrl-Z ended the text
};

/// The lines of an in-memory text, by the same rules as TextReader.
std::vector<std::string> splitTextLines(std::string_view text);

/// All lines of a file.
std::vector<std::string> readTextLines(const std::filesystem::path& path, ReadOrigin origin = ReadOrigin::Own);

/// The lines of a file by the same rules, as one text into `text` (its memory reused): each line
/// followed by LF, no CR, nothing from a Ctrl-Z on. For reading many files fast, as a search does.
void readLineText(const std::filesystem::path& path, std::string& text, ReadOrigin origin = ReadOrigin::Own);

/// The same rules applied to bytes already in memory, in place.
void toLineText(std::string& text);

/// Buffered writer of text lines and raw bytes into a NewFile. Throws IoError.
///
/// Created with Mode::Replace, the text goes to a temporary file beside the target and reaches
/// the target's name only at commit(), in one rename; until then the old file stays whole.
/// Mode::Create writes a new file at the target's name itself. Either way a writer destroyed
/// without commit() removes the file it made. With NewFile::Durable::Yes, commit() returns only
/// once the file and its folder entry are on the disk.
class TextWriter {
public:
    using Mode = NewFile::Mode;

    TextWriter(const std::filesystem::path& path, Mode mode, NewFile::Durable durable = NewFile::Durable::No,
               unsigned permissions = NewFile::kOwnPermissions);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void writeLine(std::string_view line);  ///< the line, then CR LF
    void write(std::string_view bytes);     ///< bytes as they stand
    /// Flushes and closes; with Mode::Replace, renames the finished file over the target.
    void commit();

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    void flush();
    void writeOut(const char* data, std::size_t size);

    std::filesystem::path path_;
    std::unique_ptr<NewFile> file_;
    std::string buf_;
};

/// Writes `lines` to `path` as a complete new file, replacing the old one in one step.
void replaceTextFile(const std::filesystem::path& path, const std::vector<std::string>& lines,
                     NewFile::Durable durable = NewFile::Durable::No);

/// Writes `bytes` to `path` as a complete new file, replacing the old one in one step.
void replaceFileBytes(const std::filesystem::path& path, std::string_view bytes);

/// The whole content of a file as bytes.
std::string readFileBytes(const std::filesystem::path& path, ReadOrigin origin = ReadOrigin::Own);

/// Removes a file if it exists; any other failure throws IoError.
void removeFileIfExists(const std::filesystem::path& path);

/// Renames `from` over `to` in one step (both in one folder); throws IoError.
void renameFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace morvanta
