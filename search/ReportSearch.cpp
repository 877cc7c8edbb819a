// SPDX-License-Identifier: MIT
#include "search/ReportSearch.h"

#include <algorithm>

#include "platform/IoError.h"
#include "platform/TextLines.h"
#include "search/RaceHeaders.h"

namespace morvanta {
namespace {

// Bytes of the line kept before the match when the line is too long to keep whole.
constexpr std::size_t kExcerptLead = 40;

void setExcerpt(ReportHit& hit, std::string_view line, std::size_t matchLength) {
    if (line.size() <= kExcerptBytes) {
        hit.excerpt = std::string(line);
        hit.excerptColumn = hit.column;
        return;
    }
    std::size_t begin = 0;
    if (hit.column + matchLength > kExcerptBytes) begin = hit.column > kExcerptLead ? hit.column - kExcerptLead : 0;
    const std::size_t end = std::min(line.size(), begin + kExcerptBytes);
    hit.excerpt = std::string(line.substr(begin, end - begin));
    hit.excerptColumn = hit.column - begin;
    hit.cutBefore = begin > 0;
    hit.cutAfter = end < line.size();
}

}  // namespace

SearchOutcome SearchReports(const std::vector<SearchTarget>& targets, const std::vector<Needle>& needles,
                            SearchProgress* progress, std::size_t hitLimit) {
    SearchOutcome outcome;
    std::string text;
    TextScan scan;
    std::vector<TextMatch> matches;
    const std::atomic<bool>* stop = progress ? &progress->stop_ : nullptr;
    const bool anyFindable = std::any_of(needles.begin(), needles.end(), [](const Needle& n) { return n.findable(); });

    for (std::size_t t = 0; t < targets.size(); ++t) {
        if (progress && progress->stopping()) {
            outcome.stopped = true;
            break;
        }
        if (anyFindable) {
            try {
                readLineText(targets[t].path, text);
            } catch (const IoError&) {
                // Deleted, renamed or replaced by something that is no file since the list was made.
                outcome.unreadable.push_back(t);
                if (progress) progress->done_.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            scan.reset(text);
            std::vector<RaceHeader> headers;
            bool headersFound = false;
            for (std::size_t n = 0; n < needles.size(); ++n) {
                matches.clear();
                const std::size_t room = hitLimit > outcome.hits.size() ? hitLimit - outcome.hits.size() : 0;
                // Every match is looked at for the races it falls in, so none is left uncounted.
                const std::size_t count = scan.find(needles[n], matches, SIZE_MAX, stop);
                outcome.hitCount += count;
                if (matches.empty()) continue;
                if (!headersFound) {
                    headers = FindRaceHeaders(text);
                    headersFound = true;
                }
                int lastRace = -1;
                for (std::size_t m = 0; m < matches.size(); ++m) {
                    const TextMatch& match = matches[m];
                    const int race = RaceAt(headers, match.offset);
                    if (race != lastRace) {
                        const Appearance a{t, n, race};
                        if (std::find(outcome.appearances.end() -
                                          std::min<std::ptrdiff_t>(
                                              static_cast<std::ptrdiff_t>(outcome.appearances.size()), 64),
                                      outcome.appearances.end(), a) == outcome.appearances.end())
                            outcome.appearances.push_back(a);
                        lastRace = race;
                    }
                    if (m >= room) continue;
                    ReportHit hit;
                    hit.target = t;
                    hit.needle = n;
                    hit.line = match.line;
                    hit.column = match.column;
                    hit.race = race;
                    setExcerpt(hit, scan.lineAt(match.offset), needles[n].key().size());
                    outcome.hits.push_back(std::move(hit));
                }
            }
        }
        if (progress) progress->done_.fetch_add(1, std::memory_order_relaxed);
    }
    if (!outcome.stopped && progress && progress->stopping()) outcome.stopped = true;
    return outcome;
}

}  // namespace morvanta
