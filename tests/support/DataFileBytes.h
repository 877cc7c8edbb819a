// SPDX-License-Identifier: MIT
// Day data files made on the tests' side, byte by byte, so that the decoder is checked against
// an encoding it does not share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvanta::test {

/// Text bytes as a data file stores them: each byte's halves swapped and the result inverted
/// (the mapping is its own inverse).
std::string storedText(std::string_view text);

/// A day's data file of `text` for day `dayNumber`: a header block with the block count and the
/// day number, then the text padded with spaces to whole blocks of 4096 bytes, stored.
std::string dataFile(std::string text, std::uint16_t dayNumber);

}  // namespace morvanta::test
