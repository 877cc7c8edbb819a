// SPDX-License-Identifier: MIT
#include "search/RaceHeaders.h"

#include <algorithm>
#include <cstring>

namespace morvanta {
namespace {

constexpr std::string_view kId = "ID: ";
constexpr std::string_view kRace = "Race";
// The stamp finds an identification only after position 16 (from 1).
constexpr std::size_t kFirstIdColumn = 16;
// The digit loop stops as soon as the number passes this, so it cannot overflow however long the
// run of digits is.
constexpr int kMaxRace = 999;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::optional<int> RaceOfHeaderLine(std::string_view line) {
    const std::size_t id = line.find(kId);
    // Only the first "ID: " counts: one that stands too early rules the line out, even if another
    // follows.
    if (id == std::string_view::npos || id < kFirstIdColumn) return std::nullopt;
    const std::string_view head = line.substr(0, id);
    for (std::size_t at = head.find(kRace); at != std::string_view::npos; at = head.find(kRace, at + 1)) {
        if (at > 0 && isLetter(head[at - 1])) continue;  // "Horserace 5" is no header
        std::size_t i = at + kRace.size();
        const std::size_t blanks = i;
        while (i < head.size() && head[i] == ' ') ++i;
        // At least one blank must follow the word, so "Race5" and "Races 5" are passed over and
        // the search goes on to the next "Race".
        if (i == blanks) continue;
        int number = 0;
        const std::size_t digits = i;
        while (i < head.size() && isDigit(head[i]) && number <= kMaxRace) number = number * 10 + (head[i++] - '0');
        // "Race 0" and "Race 1234" are refused, while leading zeros are accepted: "Race 05" gives
        // 5.
        if (i == digits || number == 0 || number > kMaxRace || (i < head.size() && isDigit(head[i]))) continue;
        return number;
    }
    return std::nullopt;
}

std::vector<RaceHeader> FindRaceHeaders(std::string_view text) {
    std::vector<RaceHeader> headers;
    std::size_t line = 0;
    std::size_t counted = 0;  // LFs before this offset are counted in `line`
    std::size_t from = 0;
    // Only the lines holding "ID: " are looked at; a report has a few of them among thousands.
    for (std::size_t id = text.find(kId); id != std::string_view::npos; id = text.find(kId, from)) {
        const std::size_t lf = text.rfind('\n', id);
        const std::size_t begin = lf == std::string_view::npos ? 0 : lf + 1;
        std::size_t end = text.find('\n', id);
        if (end == std::string_view::npos) end = text.size();
        // The search resumes at the end of this line, so a line with several "ID: " is examined
        // once and gives at most one header.
        from = end;
        if (const auto race = RaceOfHeaderLine(text.substr(begin, end - begin))) {
            // Only the stretch since the previous header is counted, so the text is not recounted
            // from its start for each header.
            line += static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                                                        text.begin() + static_cast<std::ptrdiff_t>(begin), '\n'));
            counted = begin;
            headers.push_back({line, begin, *race});
        }
    }
    return headers;
}

int RaceAt(const std::vector<RaceHeader>& headers, std::size_t offset) {
    // The binary search relies on headers sorted by offset, as FindRaceHeaders returns them. With
    // race 1 at 100 and race 2 at 900, offset 50 gives 0, 899 gives 1 and 900 gives 2.
    const auto after = std::upper_bound(headers.begin(), headers.end(), offset,
                                        [](std::size_t at, const RaceHeader& h) { return at < h.offset; });
    return after == headers.begin() ? 0 : std::prev(after)->race;
}

}  // namespace morvanta
