// SPDX-License-Identifier: MIT
// Reads a PCL stream of the back end back into its commands, sheets and placed lines, so that
// tests can state positions instead of raw bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvanta::test {

struct PlacedLine {
    int h;
    int v;
    std::string text;
};

struct PclSheet {
    std::vector<PlacedLine> lines;
};

struct PclStream {
    std::vector<std::string> commands;  ///< every command but cursor moves, in order; "FF" for a form feed
    std::vector<PclSheet> sheets;       ///< what each form feed ejected
};

/// Parses the commands the back end writes; throws std::runtime_error on anything else.
PclStream parsePcl(std::string_view bytes);

/// Groups as printed: runs of lines each starting back at the top (v = 90).
std::vector<std::vector<PlacedLine>> groupsOf(const PclStream& stream);

}  // namespace morvanta::test
