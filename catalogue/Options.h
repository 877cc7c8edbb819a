// SPDX-License-Identifier: MIT
// The options record and its file Exec/Morvanta.OPT: followed report types and track groups,
// the flags word (output mode, legal paper) and the performance limit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WorkingFolder.h"

namespace morvanta {

/// Characters a line of the options file holds; longer lines are cut to it.
inline constexpr std::size_t kOptionsLineCapacity = 31;

struct Options {
    std::string line1 = "0000";                               ///< carried from load to save
    std::string reportTypes = "AXE";                          ///< line 2
    std::string trackGroups = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ";  ///< line 3
    std::string settings = "27";                              ///< line 4: flags digit, limit digit
    std::uint16_t flags = 2;                                  ///< bits 0-2 output mode, bit 3 legal, bit 4 duplex
    std::uint16_t performanceLimit = 7;                       ///< 1..14 as the dialog sets it
};

/// Reads the options file into `options`; fields the file lacks keep their values. Throws IoError.
void LoadOptions(const WorkingFolder& folder, Options& options);

/// Writes the options file, replacing the old one in one step; stores the settings line it
/// wrote in `options.settings`. Throws IoError.
void SaveOptions(const WorkingFolder& folder, Options& options);

/// Hexadecimal digits of `value`, upper case; a non-zero width keeps the lowest `width` digits
/// or pads with zeros in front.
std::string HexText(unsigned value, unsigned width);

/// The value of the hexadecimal digits of `text`; other characters are skipped.
unsigned HexValue(std::string_view text);

}  // namespace morvanta
