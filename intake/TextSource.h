// SPDX-License-Identifier: MIT
// Which data file the report text was decoded from, kept beside the program's other state in
// Exec/Morvanta.SRC: a start on the same data file keeps the text, with the scratches the close
// joined into it, rather than decoding the day over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WorkingFolder.h"

namespace morvanta {

/// A data file as it was decoded: its size, modification time and a hash of all its bytes, and
/// the subscriber code that filled its placeholders.
struct TextSource {
    std::uintmax_t size = 0;
    std::int64_t modified = 0;  ///< nanoseconds since the epoch
    std::uint64_t hash = 0;
    std::string code;

    friend bool operator==(const TextSource&, const TextSource&) = default;
};

/// A hash of a file's bytes handed over piece by piece; the same bytes give the same hash
/// however they are cut into pieces.
class DataHash {
public:
    void add(const char* data, std::size_t size) noexcept;
    std::uint64_t value() const noexcept;

private:
    void round(const unsigned char* block) noexcept;

    std::uint64_t lanes_[4] = {0x9E3779B185EBCA87ULL, 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL,
                               0x27D4EB2F165667C5ULL};
    unsigned char pending_[32] = {};
    std::size_t pendingSize_ = 0;
    std::uint64_t length_ = 0;
};

/// Data/Morvanta.DAT as it stands, read whole, with `code`. Throws IoError.
TextSource SourceOfDataFile(const WorkingFolder& folder, std::string_view code);
/// The source of Data/Morvanta.DAT from its size and time as it was opened and the hash of its
/// bytes as the decode read them.
TextSource SourceOf(const WorkingFolder& folder, std::uint64_t hash, std::string_view code);

/// What Exec/Morvanta.SRC says; none when it is missing or holds no source.
std::optional<TextSource> LoadTextSource(const WorkingFolder& folder);
/// Writes Exec/Morvanta.SRC. Throws IoError.
void SaveTextSource(const WorkingFolder& folder, const TextSource& source);
/// Removes Exec/Morvanta.SRC: the report text comes from no data file now. Throws IoError.
void ForgetTextSource(const WorkingFolder& folder);

}  // namespace morvanta
