// SPDX-License-Identifier: MIT
// Searching every report file of the day for one or more texts: each hit with its report, race
// and line, for a list the user reads and jumps from. Runs on any thread; it can be stopped.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "search/TextSearch.h"

namespace morvanta {

/// A report to search: its name as the user reads it, and its file.
struct SearchTarget {
    std::string report;
    std::filesystem::path path;
};

struct ReportHit {
    std::size_t target = 0;  ///< into the targets
    std::size_t needle = 0;  ///< into the needles
    std::size_t line = 0;    ///< from 0
    std::size_t column = 0;  ///< of the match in its line, from 0
    int race = 0;            ///< 0 before the report's first race header
    /// The line, or a piece of it around the match when it is long.
    std::string excerpt;
    std::size_t excerptColumn = 0;  ///< where the match begins in the excerpt
    bool cutBefore = false;         ///< the excerpt leaves out the start of the line
    bool cutAfter = false;          ///< the excerpt leaves out the end of the line
};

/// A report, race and text found together: one for each race a text appears in, every one kept
/// however many hits there are.
struct Appearance {
    std::size_t target = 0;
    std::size_t needle = 0;
    int race = 0;
    friend bool operator==(const Appearance&, const Appearance&) = default;
};

struct SearchOutcome {
    /// In target order, each target's needle by needle in line order: the first hits up to the
    /// hit limit.
    std::vector<ReportHit> hits;
    std::size_t hitCount = 0;     ///< every match, also those beyond the hits kept
    std::size_t reportCount = 0;  ///< the targets holding a match, also those whose hits are not kept
    std::vector<Appearance> appearances;
    std::vector<std::size_t> unreadable;  ///< targets whose file is gone or cannot be read
    bool stopped = false;                 ///< ended by SearchProgress::stop before every target was searched
};

/// Shared between a running search and whoever waits for it.
class SearchProgress {
public:
    void stop() noexcept { stop_.store(true, std::memory_order_relaxed); }
    bool stopping() const noexcept { return stop_.load(std::memory_order_relaxed); }
    /// Targets searched so far.
    std::size_t done() const noexcept { return done_.load(std::memory_order_relaxed); }

private:
    friend SearchOutcome SearchReports(const std::vector<SearchTarget>&, const std::vector<Needle>&, SearchProgress*,
                                       std::size_t);
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> done_{0};
};

/// The longest excerpt of a hit, in bytes.
inline constexpr std::size_t kExcerptBytes = 160;
/// The hits a search keeps unless told otherwise; it counts the rest.
inline constexpr std::size_t kDefaultHitLimit = 5000;

/// Searches the files of `targets` for every findable needle, a few files at a time.
SearchOutcome SearchReports(const std::vector<SearchTarget>& targets, const std::vector<Needle>& needles,
                            SearchProgress* progress = nullptr, std::size_t hitLimit = kDefaultHitLimit);

}  // namespace morvanta
