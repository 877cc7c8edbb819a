// SPDX-License-Identifier: MIT
// Decoding the day's scrambled data file into the report text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/WorkingFolder.h"

namespace morvanta {

/// Unscrambles data blocks byte by byte and fills the subscriber placeholders; the placeholder
/// state runs on from one block to the next.
class BlockDecoder {
public:
    explicit BlockDecoder(std::string_view subscriberCode);
    /// Decodes `size` bytes of `in` into `out`.
    void decode(const unsigned char* in, std::size_t size, char* out);

private:
    char code_[4];
    bool substituting_ = false;
    int position_ = 0;
};

/// The most report text a data file can hold (its block count has 16 bits): no report, and no
/// file the day is cut into, is larger.
constexpr std::uintmax_t kLargestDayText = std::uintmax_t{0xFFFF} * 4096;

/// What the header block of a data file claims: its blocks of report text and its day.
struct DataFileHeader {
    unsigned blockCount = 0;
    std::uint16_t dayNumber = 0;
    /// The bytes of the report text it decodes to.
    std::uintmax_t textBytes() const { return std::uintmax_t{blockCount} * 4096; }
};

/// The most blocks a race day's data file may claim: ten times the largest real day (1000
/// reports in 5520 blocks, 21.6 MB). A header claiming more is refused before anything is
/// written: a missing block repeats the last one, so a few kilobytes could claim 256 MB.
inline constexpr unsigned kMostDayBlocks = 55200;

/// Throws IoError (`operation` on `dataFile`, what its header claims) when `header` claims more
/// than a race day can hold.
void RequirePlausibleDay(const DataFileHeader& header, const std::string& operation,
                         const std::filesystem::path& dataFile);

/// The header of a data file whose header block begins at `block` (four bytes are read).
DataFileHeader HeaderOfBlock(const unsigned char* block);

/// Reads the header of Data/Morvanta.DAT. Throws IoError (a missing file, one shorter than a
/// block).
DataFileHeader ReadDataFileHeader(const WorkingFolder& folder);

/// The bytes of a data file in order, from a file or from memory: fills up to `size` bytes at
/// `into` and returns how many, 0 only at the end.
using DataBytes = std::function<std::size_t(char* into, std::size_t size)>;

/// Decodes a day's data file, read from `bytes` to their end, into its report text, handed to
/// `onText` piece by piece in order as it is decoded. `onHeader` receives the header before
/// any text. What either throws stops the decode. A missing block repeats the last one read
/// (the header itself when none was); a partial tail is never used. Throws IoError naming
/// `file`: fewer bytes than a header block, or a header claiming more than a race day holds
/// (RequirePlausibleDay), so no lying header makes a day of hundreds of megabytes.
void DecodeDay(const DataBytes& bytes, std::string_view subscriberCode, const std::filesystem::path& file,
               const std::function<void(const DataFileHeader&)>& onHeader,
               const std::function<void(std::string_view)>& onText);

/// Throws IoError unless the report text of `header` fits on the working folder's disk, and
/// its report files and shadow copies (the text twice over) beside it: what the start-up's
/// pass writes, looked at before anything is written.
void RequireRoomForDay(const WorkingFolder& folder, const DataFileHeader& header);

/// Decodes Data/Morvanta.DAT into Morvanta.TXT. `onDayNumber` receives the header's day number
/// as soon as the header is read (the race date is shown even if writing fails later); `onText`,
/// when given, each piece of the report text in order as it is decoded (what it throws fails
/// the decode). The data file is only read. Returns the DataHash of all its bytes. Throws IoError.
std::uint64_t DecodeDataFile(const WorkingFolder& folder, std::string_view subscriberCode,
                             const std::function<void(std::uint16_t)>& onDayNumber,
                             const std::function<void(std::string_view)>& onText = {});

/// The subscriber code of this installation: the first line of Exec/Morvanta.SUB, "0000" when
/// there is none.
std::string LoadSubscriberCode(const WorkingFolder& folder);

}  // namespace morvanta
