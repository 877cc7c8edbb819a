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

constexpr std::size_t kBufferSize = 1 << 16;
constexpr char kCtrlZ = 0x1A;

std::string show(const std::filesystem::path& path) { return path.string(); }

// The temporary file of a replace: hidden beside the target, so it shares the target's folder
// (one rename) and never takes a name that a report could carry.
std::filesystem::path partialPath(const std::filesystem::path& target) {
    std::string name = ".";
    name += target.filename().string();
    name += ".partial";
    return target.parent_path() / name;
}

bool usesTemporary(TextWriter::Mode mode) {
    return mode == TextWriter::Mode::Replace || mode == TextWriter::Mode::Recreate;
}

}  // namespace

// ---- ByteFile --------------------------------------------------------------------------------

ByteFile::ByteFile(const std::filesystem::path& path) : path_(path), buf_(kBufferSize) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw IoError::fromErrno("open", show(path));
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

bool ByteFile::atEnd() { return pos_ == len_ && !refill(); }

// ---- TextReader ------------------------------------------------------------------------------

TextReader::TextReader(const std::filesystem::path& path) : file_(path) {}

// The line is found with memchr over the read-ahead bytes rather than byte by byte: a day's
// report text is read this way several times over at every start and exit. A line's CR and
// Ctrl-Z are looked for in one pass; the usual line has only its CR just before the LF.
bool TextReader::next(std::string& line) {
    line.clear();
    if (ended_) return false;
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
            line.append(begin, stop);
        } else {
            for (std::size_t i = 0; i < size; ++i) {
                const char c = begin[i];
                if (c == kCtrlZ) {
                    ended_ = true;
                    return seen || i > 0;
                }
                if (c != '\r') line.push_back(c);
            }
        }
        if (lf) {
            file_.consume(size + 1);
            return true;
        }
        if (size > 0) seen = true;
        file_.consume(size);
    }
}

std::vector<std::string> splitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    bool seen = false;
    for (const char c : text) {
        if (c == kCtrlZ) break;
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

std::vector<std::string> readTextLines(const std::filesystem::path& path) {
    TextReader reader(path);
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(line)) lines.push_back(line);
    return lines;
}

// ---- TextWriter ------------------------------------------------------------------------------

TextWriter::TextWriter(const std::filesystem::path& path, Mode mode)
    : path_(path), writePath_(usesTemporary(mode) ? partialPath(path) : path), mode_(mode) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    flags |= mode == Mode::Append ? O_APPEND : O_TRUNC;
    fd_ = ::open(writePath_.c_str(), flags, 0644);
    if (fd_ < 0) throw IoError::fromErrno("create", show(usesTemporary(mode) ? path_ : writePath_));
    buf_.reserve(kBufferSize);
}

TextWriter::~TextWriter() {
    if (fd_ < 0) return;
    ::close(fd_);
    if (usesTemporary(mode_)) ::unlink(writePath_.c_str());
}

void TextWriter::writeOut(const char* p, std::size_t left) {
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError::fromErrno("write", show(path_));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void TextWriter::flush() {
    writeOut(buf_.data(), buf_.size());
    buf_.clear();
}

void TextWriter::write(std::string_view bytes) {
    if (buf_.size() + bytes.size() > kBufferSize) {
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
    if (fd_ < 0) return;
    flush();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        if (usesTemporary(mode_)) ::unlink(writePath_.c_str());
        throw IoError::fromErrno("close", show(path_));
    }
    if (mode_ == Mode::Recreate && ::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        const IoError error = IoError::fromErrno("replace", show(path_));
        ::unlink(writePath_.c_str());
        throw error;
    }
    if (usesTemporary(mode_)) {
        if (::rename(writePath_.c_str(), path_.c_str()) != 0) {
            const IoError error = IoError::fromErrno("replace", show(path_));
            ::unlink(writePath_.c_str());
            throw error;
        }
    }
}

// ---- whole files -----------------------------------------------------------------------------

void replaceTextFile(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    TextWriter out(path, TextWriter::Mode::Replace);
    for (const auto& line : lines) out.writeLine(line);
    out.commit();
}

void replaceFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    TextWriter out(path, TextWriter::Mode::Replace);
    out.write(bytes);
    out.commit();
}

bool overwriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) < bytes.size()) {
        ::close(fd);
        return false;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    off_t at = 0;
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, p, left, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const IoError error = IoError::fromErrno("write", show(path));
            ::close(fd);
            throw error;
        }
        p += n;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
        const IoError error = IoError::fromErrno("write", show(path));
        ::close(fd);
        throw error;
    }
    if (::close(fd) != 0) throw IoError::fromErrno("close", show(path));
    return true;
}

std::string readFileBytes(const std::filesystem::path& path) {
    ByteFile in(path);
    std::string bytes;
    char chunk[1 << 16];
    for (std::size_t n; (n = in.read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
    return bytes;
}

void removeFileIfExists(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw IoError::fromErrno("delete", show(path));
}

void renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) throw IoError::fromErrno("rename", show(from));
}

}  // namespace morvanta
