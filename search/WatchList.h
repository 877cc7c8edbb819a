// SPDX-License-Identifier: MIT
// The names a user keeps an eye on (horses, jockeys, trainers): kept in order, each once
// whatever its case, found in the report on show and summed up over the day's reports.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search/ReportSearch.h"
#include "search/TextSearch.h"

namespace morvanta {

/// A name as it is kept: its outer blanks trimmed and inner runs of blanks made one.
std::string TidyName(std::string_view name);
/// What two names that are the same whatever their case have in common: the tidied name folded.
std::string NameKey(std::string_view name);

class WatchList {
public:
    /// The longest name kept, in characters, and the most names.
    static constexpr std::size_t kMaxName = 60;
    static constexpr std::size_t kMaxNames = 200;

    WatchList() = default;
    /// From stored names; blank, repeated and too many are dropped.
    explicit WatchList(const std::vector<std::string>& names);

    /// Adds a name (code page 437 bytes), its outer blanks trimmed and inner runs of blanks made
    /// one; false when it is blank, too long, holds a line end, is there already or the list is full.
    bool add(std::string_view name);
    /// Removes the name that matches `name` whatever its case; false when none does.
    bool remove(std::string_view name);
    bool contains(std::string_view name) const;

    const std::vector<std::string>& names() const noexcept { return names_; }
    bool empty() const noexcept { return names_.empty(); }
    /// One needle per name, in order, each ignoring case.
    std::vector<Needle> needles() const;

private:
    std::vector<std::string> names_;
};

/// A watched name's place in a text, for highlighting.
struct WatchMatch {
    std::size_t name = 0;  ///< into the list
    TextMatch at;
    std::size_t length = 0;
};
/// Every place of every watched name in the scanned text, in order of offset.
std::vector<WatchMatch> FindWatched(TextScan& scan, const WatchList& list);

/// Where one watched name appears today: report by report, with the races.
struct WatchedReport {
    std::size_t target = 0;
    std::vector<int> races;  ///< ascending; 0 stands for the lines before the first race
};
struct WatchedName {
    std::size_t name = 0;                ///< into the list
    std::vector<WatchedReport> reports;  ///< in target order
};
/// The day's summary of a search made with list.needles(): every name, found or not, in list order.
std::vector<WatchedName> SummariseWatched(const SearchOutcome& outcome, const WatchList& list);

}  // namespace morvanta
