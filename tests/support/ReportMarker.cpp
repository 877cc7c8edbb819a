// SPDX-License-Identifier: MIT
#include "tests/support/ReportMarker.h"

namespace morvanta::test {

// Finds the report name of a marker line by plain byte searches: "\f@B01Aqu  Morvanta" gives
// "B01Aqu", and a line without a marker byte gives "".
std::string MarkerName(std::string_view line) {
    if (line.find('\x0C') == std::string_view::npos && line.find('\x02') == std::string_view::npos) return {};
    const std::size_t at = line.find('@');
    if (at == std::string_view::npos) return {};
    // The bytes are compared as unsigned, so one above 127 does not end the name.
    std::size_t end = at + 1;
    while (end < line.size() && static_cast<unsigned char>(line[end]) > 32) ++end;
    return std::string(line.substr(at + 1, end - at - 1));
}

}  // namespace morvanta::test
