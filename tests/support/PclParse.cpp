// SPDX-License-Identifier: MIT
#include "tests/support/PclParse.h"

#include <stdexcept>

namespace morvanta::test {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kFormFeed = 0x0C;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

PclStream parsePcl(std::string_view bytes) {
    PclStream stream;
    PclSheet sheet;
    std::size_t i = 0;
    auto fail = [&](const char* what) {
        throw std::runtime_error(std::string("unexpected PCL at byte ") + std::to_string(i) + ": " + what);
    };
    auto number = [&]() {
        const std::size_t start = i;
        while (i < bytes.size() && isDigit(bytes[i])) ++i;
        if (i == start) fail("number expected");
        return std::stoi(std::string(bytes.substr(start, i - start)));
    };
    while (i < bytes.size()) {
        if (bytes[i] == kFormFeed) {
            stream.commands.push_back("FF");
            stream.sheets.push_back(std::move(sheet));
            sheet = {};
            ++i;
            continue;
        }
        if (bytes[i] != kEsc) fail("text outside a line");
        if (bytes.substr(i, 3) == "\x1B&a") {
            i += 3;
            if (i >= bytes.size() || bytes[i++] != '0') fail("absolute row");
            const int v = number();
            if (i >= bytes.size() || bytes[i++] != 'v') fail("v");
            if (i >= bytes.size() || bytes[i++] != '0') fail("absolute column");
            const int h = number();
            if (i >= bytes.size() || bytes[i++] != 'H') fail("H");
            const std::size_t start = i;
            while (i < bytes.size() && bytes[i] != kEsc && bytes[i] != kFormFeed) ++i;
            sheet.lines.push_back({h, v, std::string(bytes.substr(start, i - start))});
            continue;
        }
        // Any other command runs to its terminating capital letter.
        const std::size_t start = i++;
        while (i < bytes.size() && !(bytes[i] >= 'A' && bytes[i] <= 'Z')) ++i;
        if (i == bytes.size()) fail("unterminated command");
        ++i;
        stream.commands.emplace_back(bytes.substr(start, i - start));
    }
    if (!sheet.lines.empty()) fail("lines after the last form feed");
    return stream;
}

std::vector<std::vector<PlacedLine>> groupsOf(const PclStream& stream) {
    std::vector<std::vector<PlacedLine>> groups;
    for (const PclSheet& sheet : stream.sheets)
        for (const PlacedLine& line : sheet.lines) {
            if (line.v == 90 || groups.empty()) groups.emplace_back();
            groups.back().push_back(line);
        }
    return groups;
}

}  // namespace morvanta::test
