// SPDX-License-Identifier: MIT
// Unscrambling the day's data file block by block into the report text, with the subscriber
// code put in place of the placeholders.
#include "intake/DataDecoder.h"

#include "intake/TextSource.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FreeSpace.h"
#include "platform/IoError.h"
#include "platform/SafeFiles.h"
#include "platform/TextLines.h"

namespace morvanta {
namespace {

constexpr std::size_t kBlockSize = 4096;
constexpr unsigned char kPlaceholder = 0x01;
constexpr std::size_t kSubscriberCodeLength = 15;
constexpr const char* kDefaultSubscriberCode = "0000";

// The stored byte is the text byte with its halves exchanged and complemented; the mapping is
// its own inverse.
constexpr unsigned char unscramble(unsigned char b) {
    return static_cast<unsigned char>(~((b >> 4) | (b << 4)) & 0xFF);
}

constexpr unsigned char kScrambledPlaceholder = unscramble(kPlaceholder);
static_assert(unscramble(kScrambledPlaceholder) == kPlaceholder);

}  // namespace

BlockDecoder::BlockDecoder(std::string_view subscriberCode) {
    // A code shorter than four characters leaves spaces in the rest of the placeholder.
    for (std::size_t i = 0; i < sizeof code_; ++i) code_[i] = i < subscriberCode.size() ? subscriberCode[i] : ' ';
}

void BlockDecoder::decode(const unsigned char* in, std::size_t size, char* out) {
    std::size_t i = 0;
    while (i < size) {
        if (substituting_) {
            if (unscramble(in[i]) == kPlaceholder) position_ = 0;
            out[i++] = code_[position_++];
            if (position_ >= static_cast<int>(sizeof code_)) substituting_ = false;
            continue;
        }
        // Up to the next placeholder the bytes are only unscrambled, in a loop the compiler
        // can vectorise; placeholders are rare.
        const auto* hit = static_cast<const unsigned char*>(std::memchr(in + i, kScrambledPlaceholder, size - i));
        const std::size_t stop = hit ? static_cast<std::size_t>(hit - in) : size;
        for (; i < stop; ++i) out[i] = static_cast<char>(unscramble(in[i]));
        if (hit) {
            substituting_ = true;
            position_ = 0;
        }
    }
}

namespace {

// The report text is decoded, handed on and written in pieces of this many blocks.
constexpr unsigned kBlocksPerPiece = 64;
constexpr std::size_t kPieceBytes = std::size_t{kBlocksPerPiece} * kBlockSize;

constexpr const char* kShortDataFile = "the data file is shorter than one block of 4096 bytes";

// Reads until `size` bytes are in or the bytes end; returns how many.
std::size_t readFully(const DataBytes& bytes, unsigned char* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t n = bytes(reinterpret_cast<char*>(into) + done, size - done);
        if (n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace

DataFileHeader HeaderOfBlock(const unsigned char* block) {
    return {static_cast<unsigned>(block[0] | (block[1] << 8)), static_cast<std::uint16_t>(block[2] | (block[3] << 8))};
}

void RequirePlausibleDay(const DataFileHeader& header, const std::string& operation,
                         const std::filesystem::path& dataFile) {
    if (header.blockCount <= kMostDayBlocks) return;
    const auto megabytes = [](std::uintmax_t blocks) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(blocks * kBlockSize) / (1024.0 * 1024.0));
        return std::string(text);
    };
    throw IoError(operation, dataFile.string(),
                  "its header claims " + std::to_string(header.blockCount) + " blocks (" +
                      megabytes(header.blockCount) + " of report text); a race day has at most " +
                      std::to_string(kMostDayBlocks) + " (" + megabytes(kMostDayBlocks) +
                      "), ten times the largest there is");
}

DataFileHeader ReadDataFileHeader(const WorkingFolder& folder) {
    ByteFile data(folder.path("Data/Morvanta.DAT"), ReadOrigin::Outside);
    std::array<unsigned char, kBlockSize> block{};
    if (data.read(reinterpret_cast<char*>(block.data()), kBlockSize) != kBlockSize)
        throw IoError("read", data.path().string(), kShortDataFile);
    return HeaderOfBlock(block.data());
}

void RequireRoomForDay(const WorkingFolder& folder, const DataFileHeader& header) {
    const std::uintmax_t text = header.textBytes();
    RequireRoom(folder.root(), text, 1, "decode", folder.path("Data/Morvanta.DAT").string(),
                "the report text of its " + std::to_string(header.blockCount) + " blocks");
    RequireRoom(folder.root(), 3 * text, 0, "split", folder.path("Morvanta.TXT").string(),
                "the report text and the report files of the day");
}

void DecodeDay(const DataBytes& bytes, std::string_view subscriberCode, const std::filesystem::path& file,
               const std::function<void(const DataFileHeader&)>& onHeader,
               const std::function<void(std::string_view)>& onText) {
    // The last whole block read: the header until a data block comes.
    std::array<unsigned char, kBlockSize> last{};
    if (readFully(bytes, last.data(), kBlockSize) != kBlockSize) throw IoError("read", file.string(), kShortDataFile);
    const DataFileHeader header = HeaderOfBlock(last.data());
    RequirePlausibleDay(header, "decode", file);
    if (onHeader) onHeader(header);

    BlockDecoder decoder(subscriberCode);
    std::vector<unsigned char> in(kPieceBytes);
    std::string piece;
    bool dataLeft = true;
    for (unsigned n = 0; n < header.blockCount;) {
        const unsigned blocks = std::min(kBlocksPerPiece, header.blockCount - n);
        piece.resize(std::size_t{blocks} * kBlockSize);
        std::size_t whole = 0;
        if (dataLeft) {
            const std::size_t got = readFully(bytes, in.data(), piece.size());
            whole = got / kBlockSize;
            dataLeft = got == piece.size();
        }
        decoder.decode(in.data(), whole * kBlockSize, piece.data());
        if (whole > 0) std::memcpy(last.data(), in.data() + (whole - 1) * kBlockSize, kBlockSize);
        for (std::size_t b = whole; b < blocks; ++b)
            decoder.decode(last.data(), kBlockSize, piece.data() + b * kBlockSize);
        if (onText) onText(piece);
        n += blocks;
    }
    // What follows the blocks of the header's count is read too: it belongs to the file the
    // text came from, which a caller may be hashing.
    while (dataLeft && bytes(reinterpret_cast<char*>(in.data()), in.size()) > 0) {
    }
}

std::uint64_t DecodeDataFile(const WorkingFolder& folder, std::string_view subscriberCode,
                             const std::function<void(std::uint16_t)>& onDayNumber,
                             const std::function<void(std::string_view)>& onText) {
    // Opened read-only: the data file is input only, and a write-protected copy must decode too.
    ByteFile data(folder.path("Data/Morvanta.DAT"), ReadOrigin::Outside);
    DataHash hash;
    std::optional<NewFile> text;
    DecodeDay(
        [&](char* into, std::size_t size) {
            const std::size_t got = data.read(into, size);
            hash.add(into, got);
            return got;
        },
        subscriberCode, data.path(),
        [&](const DataFileHeader& header) {
            if (onDayNumber) onDayNumber(header.dayNumber);
            // A header may claim far more blocks than the file holds (a missing block repeats
            // the last one): what it asks for must fit before anything is written.
            RequireRoom(folder.root(), header.textBytes(), 1, "decode", data.path().string(),
                        "the report text of its " + std::to_string(header.blockCount) + " blocks");
            // The old report text stays whole until the new one is complete and renamed over
            // it. It is readable by nobody the data file was not readable by.
            text.emplace(folder.path("Morvanta.TXT"), NewFile::Mode::Replace, NewFile::Durable::No,
                         NewFile::kOwnPermissions & data.permissions());
        },
        [&](std::string_view piece) {
            if (onText) onText(piece);
            text->write(piece.data(), piece.size());
        });
    text->commit();
    return hash.value();
}

std::string LoadSubscriberCode(const WorkingFolder& folder) {
    const auto path = folder.path("Exec/Morvanta.SUB");
    if (!folder.exists("Exec/Morvanta.SUB")) return kDefaultSubscriberCode;
    TextReader reader(path, ReadOrigin::Outside);
    std::string line;
    if (!reader.next(line) || line.empty()) return kDefaultSubscriberCode;
    return line.substr(0, kSubscriberCodeLength);
}

}  // namespace morvanta
