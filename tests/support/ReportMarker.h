// SPDX-License-Identifier: MIT
// The rule of the tests for the lines that start a report, written once: a form feed or 0x02
// somewhere in the line, and a name after its first "@" up to the first byte of 32 or below.
#pragma once

#include <string>
#include <string_view>

namespace morvanta::test {

/// The report name of a marker line; "" for any other line (and for a marker with no name).
std::string MarkerName(std::string_view line);

/// True for a line that starts a report with a name.
inline bool IsMarkerLine(std::string_view line) { return !MarkerName(line).empty(); }

}  // namespace morvanta::test
