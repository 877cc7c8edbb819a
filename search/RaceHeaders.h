// SPDX-License-Identifier: MIT
// The races of a report, found from its race header lines: the identification line that opens
// each race ("  Race 5    Aqueduct   6.0f Dirt   ID: 1234"), the line a print job stamps.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace morvanta {

/// The race number of a race header line, or none for any other line. A race header is an
/// identification line (its first "ID: " after position 16, as the print stamp finds it) with
/// the word "Race" and a number before the "ID: ".
std::optional<int> RaceOfHeaderLine(std::string_view line);

struct RaceHeader {
    std::size_t line = 0;    ///< from 0
    std::size_t offset = 0;  ///< of the line's first byte in the text
    int race = 0;
    friend bool operator==(const RaceHeader&, const RaceHeader&) = default;
};

/// The race headers of a text in line form (each line followed by LF), in order.
std::vector<RaceHeader> FindRaceHeaders(std::string_view text);

/// The race that the byte at `offset` belongs to: that of the last header at or before it; 0
/// before the first one.
int RaceAt(const std::vector<RaceHeader>& headers, std::size_t offset);

}  // namespace morvanta
