// SPDX-License-Identifier: MIT
// Fuzz target: the input is a search text and a report file. The search of the report finds what
// a plain model finds in the file's lines as the line reader gives them (every non-overlapping
// match, left to right, the case folded unless it must match), each hit with its line, its
// column, the race of the last race header line before it and an excerpt that holds the match.
//
// Input: a flags byte (bit 0: the case must match), the search text's length, the search text,
// then the report file.
#include <algorithm>

#include "platform/Cp437.h"
#include "platform/TextLines.h"
#include "search/RaceHeaders.h"
#include "search/ReportSearch.h"
#include "tests/fuzz/targets/FuzzSupport.h"
#include "tests/fuzz/targets/FuzzTargets.h"

namespace morvanta::fuzz {
namespace {

struct Expected {
    std::size_t line, column;
    int race;
};

std::vector<Expected> model(const std::vector<std::string>& lines, const std::string& needle, bool matchCase) {
    std::vector<Expected> found;
    if (needle.empty() || needle.find_first_of(std::string("\r\n\x1A", 3)) != std::string::npos) return found;
    const unsigned char* fold = cp437FoldTable();
    auto same = [&](char a, char b) {
        const auto x = static_cast<unsigned char>(a), y = static_cast<unsigned char>(b);
        return matchCase ? x == y : fold[x] == fold[y];
    };
    int race = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        if (const auto header = RaceOfHeaderLine(line)) race = *header;
        for (std::size_t at = 0; at + needle.size() <= line.size();) {
            bool match = true;
            for (std::size_t k = 0; k < needle.size() && match; ++k) match = same(line[at + k], needle[k]);
            if (match) {
                found.push_back({l, at, race});
                at += needle.size();
            } else {
                ++at;
            }
        }
    }
    return found;
}

}  // namespace

int FuzzSearch(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool matchCase = data[0] & 1;
    const std::size_t length = std::min<std::size_t>(data[1], size - 2);
    const std::string needle(reinterpret_cast<const char*>(data + 2), length);
    const std::string file(reinterpret_cast<const char*>(data + 2 + length), size - 2 - length);

    ScratchFolder& scratch = ScratchFolder::instance();
    scratch.reset();
    scratch.write("E01Fzz", file);
    const std::vector<SearchTarget> targets = {{"E01Fzz", scratch.root() / "E01Fzz"},
                                               {"Gone", scratch.root() / "Gone"}};
    const SearchOutcome outcome = SearchReports(targets, {Needle(needle, matchCase)}, nullptr, SIZE_MAX);

    const std::vector<Expected> expected = model(readTextLines(scratch.root() / "E01Fzz"), needle, matchCase);
    FUZZ_CHECK(outcome.hitCount == expected.size(),
               "found " + std::to_string(outcome.hitCount) + " matches, not " + std::to_string(expected.size()));
    FUZZ_CHECK(outcome.hits.size() == expected.size(), "kept fewer hits than it found without a limit");
    // A text found nowhere reads no file at all; any other names the report that is gone.
    FUZZ_CHECK(
        outcome.unreadable == (Needle(needle).findable() ? std::vector<std::size_t>{1} : std::vector<std::size_t>{}),
        "the missing report is not named");
    FUZZ_CHECK(!outcome.stopped, "a search nobody stopped says it was stopped");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ReportHit& hit = outcome.hits[i];
        const std::string where = "hit " + std::to_string(i);
        FUZZ_CHECK(hit.target == 0 && hit.line == expected[i].line && hit.column == expected[i].column,
                   where + " is at line " + std::to_string(hit.line) + " column " + std::to_string(hit.column));
        FUZZ_CHECK(hit.race == expected[i].race, where + " is given race " + std::to_string(hit.race));
        FUZZ_CHECK(hit.excerpt.size() <= kExcerptBytes && hit.excerptColumn + length <= hit.excerpt.size(),
                   where + "'s excerpt does not hold the match");
    }
    return 0;
}

}  // namespace morvanta::fuzz
