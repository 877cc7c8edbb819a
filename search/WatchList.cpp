// SPDX-License-Identifier: MIT
#include "search/WatchList.h"

#include <algorithm>

#include "platform/Cp437.h"

namespace morvanta {
namespace {

// A blank is kept only after a non-blank, which drops leading ones and shortens runs; at most one
// is then left to trim at the end. A tab becomes a space: "  Big \t Red " gives "Big Red".
std::string tidyName(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Expects both names tidied, as blanks are compared like other bytes. Folding keeps the length, so
// names of different lengths cannot match.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (cp437FoldCase(static_cast<unsigned char>(a[i])) != cp437FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::string TidyName(std::string_view name) { return tidyName(name); }

std::string NameKey(std::string_view name) {
    std::string key = tidyName(name);
    for (char& c : key) c = static_cast<char>(cp437FoldCase(static_cast<unsigned char>(c)));
    return key;
}

// Goes through `add`, so of names differing only in case the first spelling stays.
WatchList::WatchList(const std::vector<std::string>& names) {
    for (const std::string& name : names) add(name);
}

bool WatchList::add(std::string_view name) {
    std::string tidied = tidyName(name);
    // The length is measured after tidying, so surplus blanks do not count towards kMaxName.
    if (tidied.empty() || tidied.size() > kMaxName || names_.size() >= kMaxNames) return false;
    // Tidying leaves CR, LF and Ctrl-Z in place; the needle test turns such names away.
    if (!Needle(tidied).findable() || contains(tidied)) return false;
    names_.push_back(std::move(tidied));
    return true;
}

bool WatchList::remove(std::string_view name) {
    const std::string tidied = tidyName(name);
    const auto it =
        std::find_if(names_.begin(), names_.end(), [&](const std::string& n) { return sameName(n, tidied); });
    if (it == names_.end()) return false;
    // Later names move down one, so indices from earlier results no longer fit the list.
    names_.erase(it);
    return true;
}

bool WatchList::contains(std::string_view name) const {
    const std::string tidied = tidyName(name);
    return std::any_of(names_.begin(), names_.end(), [&](const std::string& n) { return sameName(n, tidied); });
}

// Needle n stands for name n, which SummariseWatched relies on to turn an appearance's needle into
// a name.
std::vector<Needle> WatchList::needles() const {
    std::vector<Needle> needles;
    needles.reserve(names_.size());
    for (const std::string& name : names_) needles.emplace_back(name);
    return needles;
}

std::vector<WatchMatch> FindWatched(TextScan& scan, const WatchList& list) {
    std::vector<WatchMatch> found;
    std::vector<TextMatch> matches;
    for (std::size_t n = 0; n < list.names().size(); ++n) {
        matches.clear();
        scan.find(Needle(list.names()[n]), matches);
        for (const TextMatch& m : matches) found.push_back({n, m, list.names()[n].size()});
    }
    // Matches were gathered name by name. The stable sort keeps list order among names starting at
    // the same offset, such as "Ann" and "Anna".
    std::stable_sort(found.begin(), found.end(),
                     [](const WatchMatch& a, const WatchMatch& b) { return a.at.offset < b.at.offset; });
    return found;
}

std::vector<WatchedName> SummariseWatched(const SearchOutcome& outcome, const WatchList& list) {
    std::vector<WatchedName> summary(list.names().size());
    for (std::size_t n = 0; n < summary.size(); ++n) summary[n].name = n;
    for (const Appearance& a : outcome.appearances) {
        if (a.needle >= summary.size()) continue;
        auto& reports = summary[a.needle].reports;
        // Only the last report is compared, so a name's appearances must come grouped by target,
        // as SearchReports returns them. Targets 0, 0, 2 with races 3, 1, 0 become report 0 with
        // races 1 and 3, and report 2 with race 0.
        if (reports.empty() || reports.back().target != a.target) reports.push_back({a.target, {}});
        auto& races = reports.back().races;
        if (std::find(races.begin(), races.end(), a.race) == races.end()) races.push_back(a.race);
    }
    for (auto& name : summary)
        for (auto& report : name.reports) std::sort(report.races.begin(), report.races.end());
    return summary;
}

}  // namespace morvanta
