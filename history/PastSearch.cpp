// SPDX-License-Identifier: MIT
#include "history/PastSearch.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "history/Database.h"
#include "history/Words.h"
#include "intake/ReportFiles.h"
#include "platform/IoError.h"
#include "search/RaceHeaders.h"
#include "search/ReportSearch.h"
#include "search/TextSearch.h"

namespace morvanta {
namespace {

void cutExcerpt(PastHit& hit, std::string_view line, std::size_t column) {
    if (line.size() <= kExcerptBytes) {
        hit.excerpt.assign(line);
        hit.column = column;
        return;
    }
    const std::size_t before = std::min(column, (kExcerptBytes - std::min(hit.length, kExcerptBytes)) / 2);
    const std::size_t from = column - before;
    hit.excerpt.assign(line.substr(from, kExcerptBytes));
    hit.column = before;
}

// Checks the candidate lines (ascending) of one day's text and returns its hits.
std::vector<PastHit> checkDay(std::string_view text, const std::vector<std::size_t>& candidates, const Needle& needle,
                              bool wholeWords, std::size_t room, std::size_t& count) {
    std::vector<PastHit> hits;
    std::string report;
    std::size_t reportLine = 0;
    int race = 0;
    std::size_t next = 0;
    std::size_t index = 0;
    std::string lineText;
    std::vector<TextMatch> matches;
    for (std::size_t pos = 0; pos < text.size() && next < candidates.size(); ++index) {
        const char* lf = static_cast<const char*>(std::memchr(text.data() + pos, '\n', text.size() - pos));
        const std::size_t end = lf ? static_cast<std::size_t>(lf - text.data()) : text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::string_view name = MarkerReportName(line);
        if (!name.empty()) {
            report.assign(name);
            reportLine = 0;
            race = 0;
        } else {
            ++reportLine;
        }
        if (const std::optional<int> r = RaceOfHeaderLine(line)) race = *r;
        if (candidates[next] != index) continue;
        ++next;
        lineText.assign(line);
        lineText += '\n';
        TextScan scan(lineText);
        matches.clear();
        scan.find(needle, matches);
        // The first match that stands as words is the line's hit.
        for (const TextMatch& m : matches) {
            if (!StandsAsWords(line, m.column, needle.bytes().size(), wholeWords)) continue;
            ++count;
            if (hits.size() < room) {
                PastHit hit;
                hit.report = report;
                hit.race = race;
                hit.line = reportLine;
                hit.dayLine = index;
                hit.length = needle.bytes().size();
                cutExcerpt(hit, line, m.column);
                hits.push_back(std::move(hit));
            }
            break;
        }
    }
    return hits;
}

}  // namespace

PastSearchOutcome FindInPastDays(const KeptDays& days, std::string_view needle, const PastSearchOptions& options,
                                 const std::function<void(const PastDayHits&)>& onDay) {
    PastSearchOutcome outcome;
    const std::string query = IndexQuery(needle, options.wholeWords);
    if (query.empty()) {
        outcome.searchable = false;
        return outcome;
    }
    // The candidate lines of every day, by day id.
    std::map<std::int64_t, std::vector<std::size_t>> candidates;
    {
        Statement s(days.db(), "SELECT rowid FROM lines WHERE lines MATCH ? ORDER BY rowid", "find in past days");
        s.bind(1, query);
        const std::int64_t mask = (std::int64_t{1} << kLineBits) - 1;
        while (s.step()) {
            const std::int64_t row = s.integer(0);
            candidates[row >> kLineBits].push_back(static_cast<std::size_t>(row & mask));
        }
    }
    if (candidates.empty()) return outcome;
    const Needle key(needle);
    for (const KeptDay& day : days.list()) {
        if (options.stop && options.stop->load(std::memory_order_relaxed)) break;
        const auto it = candidates.find(day.id);
        if (it == candidates.end()) continue;
        DayText text;
        try {
            text = days.text(day);
        } catch (const IoError&) {
            outcome.unreadable.push_back(day.raceDate);
            continue;
        }
        std::size_t kept = 0;
        for (const PastDayHits& d : outcome.days) kept += d.hits.size();
        const std::size_t room = options.hitLimit > kept ? options.hitLimit - kept : 0;
        PastDayHits found{day, checkDay(text.text, it->second, key, options.wholeWords, room, outcome.hitCount)};
        if (found.hits.empty()) continue;
        if (onDay) onDay(found);
        outcome.days.push_back(std::move(found));
        if (outcome.days.size() >= options.dayLimit) break;
    }
    return outcome;
}

}  // namespace morvanta
