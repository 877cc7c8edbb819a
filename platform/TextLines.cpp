// SPDX-License-Identifier: MIT
#include "platform/TextLines.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ByteScan.h"
#include "platform/IoError.h"

namespace morvanta {
namespace {

// Reads and writes files through 64 KiB buffers and cuts bytes into lines. ByteFile hands out
// read-ahead bytes from a descriptor and TextReader cuts them at LF; LineStream, splitTextLines
// and toLineText do the same to memory, so the rules for CR, Ctrl-Z and an unfinished last line
// stand in several places that must change together. Writing goes through TextWriter into a
// NewFile, and the caller must end with commit() to keep the result.
constexpr std::size_t kBufferSize = 1 << 16;
constexpr char kCtrlZ = 0x1A;

std::string show(const std::filesystem::path& path) { return path.string(); }

// An index no stretch can reach, because 0 is a real answer: the Ctrl-Z may be the first byte.
constexpr std::size_t kNoCtrlZ = static_cast<std::size_t>(-1);

// The line rule for a stretch of a line that holds a CR or Ctrl-Z away from its end: the bytes
// go to `line` without their CRs, up to a Ctrl-Z, which ends the text. Returns where the Ctrl-Z
// stands, kNoCtrlZ when there is none.
std::size_t appendUpToCtrlZ(std::string& line, const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
        // The index counts dropped CRs too: for CR, Ctrl-Z it is 1 although nothing went to
        // `line`, and the callers take a value above 0 as a byte of the line seen.
        if (c == kCtrlZ) return i;
        if (c != '\r') line.push_back(c);
    }
    return kNoCtrlZ;
}

}  // namespace

// ---- ByteFile --------------------------------------------------------------------------------

ByteFile::ByteFile(const std::filesystem::path& path, ReadOrigin origin) : path_(path), buf_(kBufferSize) {
    // Opened last, once the buffer is allocated: a constructor that throws runs no destructor, so
    // a descriptor opened earlier would stay open if the allocation failed.
    fd_ = openForReading(path, origin);
}

ByteFile::~ByteFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t ByteFile::readSome(char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError::fromErrno("read", show(path_));
        }
        if (n == 0) eof_ = true;
        return static_cast<std::size_t>(n);
    }
}

bool ByteFile::refill() {
    if (eof_) return false;
    const std::size_t n = readSome(buf_.data(), buf_.size());
    pos_ = 0;
    len_ = n;
    return n > 0;
}

std::size_t ByteFile::read(char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        if (pos_ == len_) {
            if (eof_) break;
            // With nothing read ahead, a request of a whole buffer or more is read straight into
            // the caller's memory rather than copied through the buffer.
            if (size - done >= buf_.size()) {
                // Example: 262144 bytes asked of a 100000-byte file. The first read brings 100000,
                // the 162144 still wanted are again at least a buffer, and the next read returns
                // 0, so 100000 is returned.
                const std::size_t n = readSome(data + done, size - done);
                if (n == 0) break;
                done += n;
                continue;
            }
            if (!refill()) break;
        }
        const std::size_t take = std::min(size - done, len_ - pos_);
        std::copy_n(buf_.data() + pos_, take, data + done);
        pos_ += take;
        done += take;
    }
    return done;
}

std::uintmax_t ByteFile::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw IoError::fromErrno("read", show(path_));
    return static_cast<std::uintmax_t>(st.st_size);
}

unsigned ByteFile::permissions() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw IoError::fromErrno("read", show(path_));
    return static_cast<unsigned>(st.st_mode & 07777);
}

void ByteFile::seek(std::uint64_t offset) {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) throw IoError::fromErrno("read", show(path_));
    // The descriptor has moved, so the old read-ahead no longer fits it; without clearing eof_,
    // refill() would go on reporting the end after a seek back.
    pos_ = len_ = 0;
    eof_ = false;
}

// May read from the file: an empty buffer alone does not mean the end. What the refill brings
// stays buffered for the next call.
bool ByteFile::atEnd() { return pos_ == len_ && !refill(); }

// ---- TextReader ------------------------------------------------------------------------------

TextReader::TextReader(const std::filesystem::path& path, ReadOrigin origin) : file_(path, origin) {}

// The line is found with memchr over the read-ahead bytes rather than byte by byte: a day's
// report text is read this way several times over at every start and exit. A line's CR and
// Ctrl-Z are looked for in one pass; the usual line has only its CR just before the LF.
bool TextReader::next(std::string& line) {
    line.clear();
    if (ended_) return false;
    // This flag and not line.empty() decides about a last line, since a lone CR counts as a line
    // but leaves no text.
    bool seen = false;
    for (;;) {
        const std::string_view chunk = file_.buffered();
        if (chunk.empty()) {
            ended_ = true;
            return seen;
        }
        const char* const begin = chunk.data();
        const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', chunk.size()));
        const std::size_t size = lf ? static_cast<std::size_t>(lf - begin) : chunk.size();
        const std::size_t stop = FindEitherByte(begin, size, '\r', kCtrlZ);
        if (stop == size) {
            line.append(begin, size);
        } else if (stop == size - 1 && begin[stop] == '\r') {
            // A CR that ends the chunk without an LF is dropped here as well, so a CR LF split
            // over two chunks needs no special care: the next chunk then has size 0 and ends the
            // line.
            line.append(begin, stop);
        } else if (const std::size_t end = appendUpToCtrlZ(line, begin, size); end != kNoCtrlZ) {
            ended_ = true;
            return seen || end > 0;
        }
        if (lf) {
            file_.consume(size + 1);
            return true;
        }
        if (size > 0) seen = true;
        file_.consume(size);
    }
}

// TextReader::next over pieces in memory: a line that lies whole in one piece, with at most its
// CR before the LF, is passed on without a copy.
void LineStream::add(std::string_view piece) {
    const char* p = piece.data();
    std::size_t left = piece.size();
    while (!ended_ && left > 0) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', left));
        const std::size_t size = lf ? static_cast<std::size_t>(lf - p) : left;
        const std::size_t stop = FindEitherByte(p, size, '\r', kCtrlZ);
        if (stop == size || (stop == size - 1 && p[stop] == '\r')) {
            // A view can be passed on only when nothing of the line came earlier. Given `ab` CR,
            // then LF `cd` LF, the first piece leaves `ab` in line_, the second completes it from
            // there, and `cd` goes out directly.
            if (lf && !seen_) {
                onLine_(std::string_view(p, stop));
                p += size + 1;
                left -= size + 1;
                continue;
            }
            line_.append(p, stop);
        } else if (const std::size_t end = appendUpToCtrlZ(line_, p, size); end != kNoCtrlZ) {
            ended_ = true;
            if (seen_ || end > 0) onLine_(line_);
            return;
        }
        if (lf) {
            onLine_(line_);
            line_.clear();
            seen_ = false;
            p += size + 1;
            left -= size + 1;
            continue;
        }
        if (size > 0) seen_ = true;
        p += size;
        left -= size;
    }
}

void LineStream::finish() {
    if (!ended_ && seen_) onLine_(line_);
    ended_ = true;
}

std::vector<std::string> splitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    bool seen = false;
    for (const char c : text) {
        if (c == kCtrlZ) break;
        // Set for a CR too, so `a` CR LF CR gives two lines, `a` and an empty one.
        seen = true;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            seen = false;
        } else if (c != '\r') {
            line.push_back(c);
        }
    }
    if (seen) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> readTextLines(const std::filesystem::path& path, ReadOrigin origin) {
    TextReader reader(path, origin);
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(line)) lines.push_back(line);
    return lines;
}

void toLineText(std::string& text) {
    if (const auto* z = static_cast<const char*>(std::memchr(text.data(), kCtrlZ, text.size())))
        text.resize(static_cast<std::size_t>(z - text.data()));
    // A last line without LF counts when any byte of it was seen, a CR included.
    const std::size_t lastLf = text.rfind('\n');
    // Decided before the CRs go: for `a` LF CR the size 3 exceeds 2, so an empty last line
    // follows, which could not be told from `a` LF once the CR is removed.
    const bool openLine = text.size() > (lastLf == std::string::npos ? 0 : lastLf + 1);
    char* const begin = text.data();
    const char* read = begin;
    const char* const end = begin + text.size();
    char* write = begin;
    while (read < end) {
        const auto* cr = static_cast<const char*>(std::memchr(read, '\r', static_cast<std::size_t>(end - read)));
        const char* stop = cr ? cr : end;
        // Closes the gaps in place; the ranges may overlap, hence memmove. In `a` CR LF `b`, `a`
        // stays, LF `b` moves from 2 to 1, the size becomes 3, and the open line gets its LF.
        if (write != read) std::memmove(write, read, static_cast<std::size_t>(stop - read));
        write += stop - read;
        read = cr ? cr + 1 : end;
    }
    text.resize(static_cast<std::size_t>(write - begin));
    if (openLine) text.push_back('\n');
}

void readLineText(const std::filesystem::path& path, std::string& text, ReadOrigin origin) {
    constexpr std::size_t kStep = 1 << 18;
    ByteFile in(path, origin);
    text.clear();
    for (;;) {
        const std::size_t have = text.size();
        if (text.capacity() - have < kStep) text.reserve(std::max(2 * text.capacity(), have + kStep));
        text.resize(have + kStep);
        const std::size_t n = in.read(text.data() + have, kStep);
        text.resize(have + n);
        if (n == 0) break;
    }
    toLineText(text);
}

// ---- TextWriter ------------------------------------------------------------------------------

TextWriter::TextWriter(const std::filesystem::path& path, Mode mode, NewFile::Durable durable, unsigned permissions)
    : path_(path), file_(std::make_unique<NewFile>(path, mode, durable, permissions)) {
    buf_.reserve(kBufferSize);
}

TextWriter::~TextWriter() = default;

void TextWriter::writeOut(const char* data, std::size_t size) {
    if (!file_) throw IoError("write", show(path_), "the file was already closed");
    file_->write(data, size);
}

void TextWriter::flush() {
    writeOut(buf_.data(), buf_.size());
    buf_.clear();
}

void TextWriter::write(std::string_view bytes) {
    if (buf_.size() + bytes.size() > kBufferSize) {
        // Earlier text must go first to keep the order. With 60000 bytes buffered, 10000 more
        // would make 70000, over 65536, so the 60000 are written and the 10000 start the buffer
        // anew.
        flush();
        // A large block goes out as it stands, without a copy through the buffer.
        if (bytes.size() >= kBufferSize) {
            writeOut(bytes.data(), bytes.size());
            return;
        }
    }
    buf_.append(bytes);
}

void TextWriter::writeLine(std::string_view line) {
    if (buf_.size() + line.size() + 2 > kBufferSize) {
        write(line);
        write("\r\n");
        return;
    }
    buf_.append(line);
    buf_.append("\r\n", 2);
}

void TextWriter::commit() {
    if (!file_) return;
    flush();
    // Taken out before NewFile::commit() runs, so the writer is closed whether that returns or
    // throws, and a further commit() returns at once. If flush() throws first, file_ stays and the
    // destructor removes the file.
    const std::unique_ptr<NewFile> file = std::move(file_);
    file->commit();
}

// ---- whole files -----------------------------------------------------------------------------

void replaceTextFile(const std::filesystem::path& path, const std::vector<std::string>& lines,
                     NewFile::Durable durable) {
    TextWriter out(path, TextWriter::Mode::Replace, durable);
    for (const auto& line : lines) out.writeLine(line);
    out.commit();
}

void replaceFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    TextWriter out(path, TextWriter::Mode::Replace);
    out.write(bytes);
    out.commit();
}

std::string readFileBytes(const std::filesystem::path& path, ReadOrigin origin) {
    ByteFile in(path, origin);
    std::string bytes;
    char chunk[1 << 16];
    // The chunk is as large as ByteFile's own buffer, so a full request with nothing read ahead
    // skips that buffer.
    for (std::size_t n; (n = in.read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
    return bytes;
}

void removeFileIfExists(const std::filesystem::path& path) {
    RefusePlantedFolder("delete", path);
    // An entry already gone counts as removed. unlink() takes a symbolic link itself, not what it
    // points to.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw IoError::fromErrno("delete", show(path));
}

void renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // There is no copy to fall back on: across file systems rename() fails and this throws.
    if (::rename(from.c_str(), to.c_str()) != 0) throw IoError::fromErrno("rename", show(from));
}

}  // namespace morvanta
