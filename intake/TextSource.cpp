// SPDX-License-Identifier: MIT
#include "intake/TextSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/IoError.h"
#include "platform/SafeFiles.h"
#include "platform/TextLines.h"

namespace morvanta {
namespace {

// Reduces the data file to its size, modification time, hash and a code, and keeps these four as
// "name value" lines that can be read back. DataHash gathers bytes into 32-byte blocks, mixes each
// into four lanes, and folds lanes, length and leftover bytes together in value().
// SourceOfDataFile runs the whole file through that hash and passes the result to SourceOf, which
// takes size and time from a stat of the path. Loading gives none unless all four values are there
// and the numbers parse.
constexpr const char* kSourceFile = "Exec/Morvanta.SRC";
constexpr const char* kDataFile = "Data/Morvanta.DAT";

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;

// `by` must stay within 1..63: a 0 would shift right by 64, which is undefined for a 64-bit value.
constexpr std::uint64_t rotate(std::uint64_t x, int by) { return (x << by) | (x >> (64 - by)); }

// Copied rather than cast, since a block may start at any address in the caller's data. The bytes
// are taken in the machine's own order, so the hash depends on it.
std::uint64_t word(const unsigned char* p) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

std::uint64_t mix(std::uint64_t lane, std::uint64_t w) noexcept { return rotate(lane + w * kPrime2, 31) * kPrime1; }

// "name value" lines; the value of `name`, or none.
std::optional<std::string> valueOf(const std::vector<std::string>& lines, std::string_view name) {
    // The blank after the name has to match too, so "size" is not found in "sizes 5". The first
    // matching line wins, and "code " with nothing behind it gives an empty value rather than
    // none.
    for (const std::string& line : lines)
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ' ')
            return line.substr(name.size() + 1);
    return std::nullopt;
}

template <typename Number>
bool parse(const std::optional<std::string>& text, Number& out, int base = 10) {
    if (!text || text->empty()) return false;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), out, base);
    // The number must fill the whole text: "12x" stops at the x and fails, as does a value too
    // large for the type. `out` may already be changed when this is false.
    return error == std::errc() && end == text->data() + text->size();
}

}  // namespace

void DataHash::round(const unsigned char* block) noexcept {
    for (int i = 0; i < 4; ++i) lanes_[i] = mix(lanes_[i], word(block + 8 * i));
}

void DataHash::add(const char* data, std::size_t size) noexcept {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    length_ += size;
    // Fewer than 32 bytes are ever left pending between calls. With 20 pending and 50 added, 12
    // complete the block, 32 are hashed straight from the input and 6 stay for later.
    if (pendingSize_ > 0) {
        const std::size_t take = std::min(size, sizeof pending_ - pendingSize_);
        std::memcpy(pending_ + pendingSize_, bytes, take);
        pendingSize_ += take;
        bytes += take;
        size -= take;
        // The input is used up here; going on would reset pendingSize_ and lose the bytes gathered
        // so far.
        if (pendingSize_ < sizeof pending_) return;
        round(pending_);
        pendingSize_ = 0;
    }
    // Four lanes of their own, so the multiplications of a block run side by side.
    for (; size >= sizeof pending_; bytes += sizeof pending_, size -= sizeof pending_) round(bytes);
    std::memcpy(pending_, bytes, size);
    pendingSize_ = size;
}

std::uint64_t DataHash::value() const noexcept {
    std::uint64_t h = rotate(lanes_[0], 1) + rotate(lanes_[1], 7) + rotate(lanes_[2], 12) + rotate(lanes_[3], 18);
    h ^= length_ * kPrime1;
    // Only the first pendingSize_ bytes count; those behind them are left from earlier blocks. No
    // member changes, so more bytes may be added after a call.
    for (std::size_t i = 0; i < pendingSize_; ++i) h = rotate(h ^ (pending_[i] * kPrime2), 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    return h;
}

TextSource SourceOf(const WorkingFolder& folder, std::uint64_t hash, std::string_view code) {
    const std::filesystem::path path = folder.path(kDataFile);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw IoError::fromErrno("read", path.string());
    TextSource source;
    source.size = static_cast<std::uintmax_t>(st.st_size);
    // Widened to 64 bits before multiplying: 2 s and 5 ns become 2000000005.
    source.modified = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    source.hash = hash;
    source.code = std::string(code);
    return source;
}

TextSource SourceOfDataFile(const WorkingFolder& folder, std::string_view code) {
    ByteFile data(folder.path(kDataFile), ReadOrigin::Outside);
    DataHash hash;
    std::vector<char> block(1 << 16);
    for (std::size_t n; (n = data.read(block.data(), block.size())) > 0;) hash.add(block.data(), n);
    return SourceOf(folder, hash.value(), code);
}

std::optional<TextSource> LoadTextSource(const WorkingFolder& folder) {
    if (!folder.exists(kSourceFile)) return std::nullopt;
    std::vector<std::string> lines;
    try {
        lines = readTextLines(folder.path(kSourceFile));
    } catch (const IoError&) {
        return std::nullopt;  // unreadable: the day is decoded as if it had never been
    }
    TextSource source;
    const std::optional<std::string> code = valueOf(lines, "code");
    // The hash is read in base 16, as SaveTextSource writes it. An empty code is accepted, a
    // missing one is not.
    if (!parse(valueOf(lines, "size"), source.size) || !parse(valueOf(lines, "modified"), source.modified) ||
        !parse(valueOf(lines, "hash"), source.hash, 16) || !code)
        return std::nullopt;
    source.code = *code;
    return source;
}

void SaveTextSource(const WorkingFolder& folder, const TextSource& source) {
    // Sixteen hex digits and the closing null. 255 is written as 00000000000000ff, and the zeros
    // in front do not change what is read back.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(source.hash));
    // Written once the new text stands, and removed before a text takes its place: at worst a
    // power cut leaves it saying nothing, and the day is decoded again. It is written long
    // before any scratch is joined into the text, so it need not be forced to the disk.
    TextWriter out(folder.path(kSourceFile), TextWriter::Mode::Replace);
    // The four names must match those LoadTextSource asks for; their order is free, as valueOf
    // searches all the lines.
    out.writeLine("size " + std::to_string(source.size));
    out.writeLine("modified " + std::to_string(source.modified));
    out.writeLine(std::string("hash ") + hash);
    out.writeLine("code " + source.code);
    out.commit();
}

void ForgetTextSource(const WorkingFolder& folder) { removeFileIfExists(folder.path(kSourceFile)); }

}  // namespace morvanta
