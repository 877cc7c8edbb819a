// SPDX-License-Identifier: MIT
#include "tests/support/LineRule.h"

namespace morvanta::test {

std::vector<std::string> linesByRule(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    bool seen = false;
    for (const char c : text) {
        if (c == '\x1A') break;
        seen = true;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            seen = false;
        } else if (c != '\r') {
            line += c;
        }
    }
    if (seen) lines.push_back(line);
    return lines;
}

}  // namespace morvanta::test
