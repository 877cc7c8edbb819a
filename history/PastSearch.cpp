// SPDX-License-Identifier: MIT
#include "history/PastSearch.h"

#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <thread>

#include "history/Database.h"
#include "history/Words.h"
#include "intake/ReportFiles.h"
#include "platform/IoError.h"
#include "search/RaceHeaders.h"
#include "search/ReportSearch.h"
#include "search/TextSearch.h"
#include "search/WholeWords.h"

namespace morvanta {
namespace {

// Searches the kept days in two stages: an index query names candidate lines, then each day that
// has any is decoded and those lines are checked against its real text. The checks run on several
// threads, which only read the shared candidates, needle and options. The calling thread takes
// their results in day order, applies the limits, hands each day to the callback and alone fills
// the outcome. FindLastSeen runs the same search once per name, stopping at the first day with a
// hit.
void cutExcerpt(PastHit& hit, std::string_view line, std::size_t column) {
    if (line.size() <= kExcerptBytes) {
        hit.excerpt.assign(line);
        hit.column = column;
        return;
    }
    // Centres the match in the excerpt. With a limit of 200, a match of 10 bytes at column 500
    // gets (200 - 10) / 2 = 95 bytes before it, so the excerpt starts at 405. Near the line's
    // start `column` is smaller and wins. The inner min keeps the unsigned subtraction from
    // wrapping when the match is longer than the limit.
    const std::size_t before = std::min(column, (kExcerptBytes - std::min(hit.length, kExcerptBytes)) / 2);
    const std::size_t from = column - before;
    hit.excerpt.assign(line.substr(from, kExcerptBytes));
    hit.column = before;
}

// Checks the candidate lines (ascending) of one kept day as its text is decoded, and returns
// its hits.
std::vector<PastHit> checkDay(const KeptDays& days, const KeptDay& day, const std::vector<std::size_t>& candidates,
                              const Needle& needle, bool wholeWords, std::size_t room, std::size_t& count) {
    std::vector<PastHit> hits;
    std::string report;
    std::size_t reportLine = 0;
    int race = 0;
    std::size_t next = 0;
    std::string lineText;
    std::vector<TextMatch> matches;
    // Only the file's size is compared here, which lines() allows for reading. Its IoError passes
    // through to the caller, which counts the day as unreadable.
    days.lines(day, false, [&](std::size_t index, std::string_view line) {
        if (next == candidates.size()) return;
        const std::string_view name = MarkerReportName(line);
        if (!name.empty()) {
            report.assign(name);
            reportLine = 0;
            race = 0;
        } else {
            ++reportLine;
        }
        // Done before the candidate test, so a hit in a race header itself belongs to the race it
        // opens.
        if (const std::optional<int> r = RaceOfHeaderLine(line)) race = *r;
        if (candidates[next] != index) return;
        // Moved on before the text is checked: a candidate that turns out to be no hit must not
        // hold up those after it.
        ++next;
        lineText.assign(line);
        lineText += '\n';
        TextScan scan(lineText);
        matches.clear();
        scan.find(needle, matches);
        // The first match that stands as words is the line's hit.
        for (const TextMatch& m : matches) {
            if (!StandsAsWords(line, m.column, needle.bytes().size(), wholeWords)) continue;
            // Counts on after `room` is used up, so the total covers hits that are not kept.
            ++count;
            if (hits.size() < room) {
                PastHit hit;
                hit.report = report;
                hit.race = race;
                hit.line = reportLine;
                hit.dayLine = index;
                hit.length = needle.bytes().size();
                hit.lineColumn = m.column;
                cutExcerpt(hit, line, m.column);
                hits.push_back(std::move(hit));
            }
            break;
        }
    });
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
        // Row order makes each day's candidates ascending, which checkDay relies on as it walks
        // the text once.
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
    // Each day with candidates is read, decoded and checked on a thread of its own, a few at a
    // time; the days are taken in order, newest first, so the first results come first.
    struct Checked {
        std::vector<PastHit> hits;
        std::size_t count = 0;
        bool unreadable = false;
    };
    std::vector<KeptDay> order;
    // list() gives the newest race date first, and that order carries through to the results.
    for (const KeptDay& day : days.list())
        if (candidates.count(day.id) && day.raceDate != options.skipRaceDate) order.push_back(day);
    // Catches IoError on the worker, so one unreadable day does not end the search; other
    // exceptions come out of get() on the calling thread.
    const auto check = [&](const KeptDay& day) {
        Checked c;
        try {
            // at() never inserts, so the threads can read the map together. Each day may fill the
            // whole hit limit, because how much earlier days will use is not known yet.
            c.hits = checkDay(days, day, candidates.at(day.id), key, options.wholeWords, options.hitLimit, c.count);
        } catch (const IoError&) {
            c.unreadable = true;
        }
        return c;
    };
    // hardware_concurrency() may return 0 when it cannot tell, which becomes 1; 16 becomes 8.
    const std::size_t inFlight = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    // Declared after the data the threads refer to, so it is destroyed first and waits for them
    // while that data still exists. `order` must not change from here on.
    std::deque<std::future<Checked>> running;
    std::size_t next = 0;
    std::size_t kept = 0;
    for (std::size_t d = 0; d < order.size(); ++d) {
        while (next < order.size() && running.size() < inFlight)
            running.push_back(std::async(std::launch::async, check, std::cref(order[next++])));
        // Each turn removes one future and they were queued in order, so the front one belongs to
        // order[d], even if later days finish earlier.
        Checked c = running.front().get();
        running.pop_front();
        // Looked at between days only: the day just checked is dropped, and those already taken
        // stay in the outcome.
        if (options.stop && options.stop->load(std::memory_order_relaxed)) break;
        if (c.unreadable) {
            outcome.unreadable.push_back(order[d].raceDate);
            continue;
        }
        outcome.hitCount += c.count;
        if (c.hits.empty()) continue;
        // With a limit of 5000 and 4990 kept, a day with 30 hits keeps 10 while hitCount grows by
        // 30. Once the limit is reached, further days are still listed, with no hits.
        const std::size_t room = options.hitLimit > kept ? options.hitLimit - kept : 0;
        if (c.hits.size() > room) c.hits.resize(room);
        kept += c.hits.size();
        PastDayHits found{order[d], std::move(c.hits)};
        if (onDay) onDay(found);
        outcome.days.push_back(std::move(found));
        if (outcome.days.size() >= options.dayLimit) break;
    }
    // What still runs is waited for by the futures' destructors.
    return outcome;
}

std::vector<std::optional<LastSeen>> FindLastSeen(const KeptDays& days, const std::vector<std::string>& names,
                                                  std::string_view skipRaceDate) {
    PastSearchOptions options;
    // One hit from one day is enough, as days come newest first and hits in line order.
    options.hitLimit = 1;
    options.dayLimit = 1;
    options.skipRaceDate = skipRaceDate;
    std::vector<std::optional<LastSeen>> seen;
    seen.reserve(names.size());
    for (const std::string& name : names) {
        const PastSearchOutcome outcome = FindInPastDays(days, name, options);
        // Also the way out for a name with nothing to look up. The empty entry keeps the result in
        // step with `names`, index for index.
        if (outcome.days.empty() || outcome.days.front().hits.empty()) {
            seen.emplace_back();
            continue;
        }
        const PastDayHits& day = outcome.days.front();
        const PastHit& hit = day.hits.front();
        seen.push_back(
            LastSeen{day.day.raceDate, hit.report, hit.race, hit.line, day.day.id, hit.lineColumn, hit.length});
    }
    return seen;
}

}  // namespace morvanta
