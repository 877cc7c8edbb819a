// SPDX-License-Identifier: MIT
// Building the report list: followed reports only, B and E reports by track in columns of their
// own, A reports in columns with the X report of each track beside them.
#include "catalogue/ReportList.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "catalogue/TrackGroups.h"
#include "intake/PerformanceLimit.h"

namespace morvanta {
namespace {

using Indices = std::vector<int>;

// The largest report index an entry holds (its field is 30 bits wide, signed).
constexpr std::size_t kMaxEntryReports = std::size_t{1} << 29;

void padToColumn(std::vector<ListEntry>& out) {
    while (out.size() % kListColumnRows != 0) out.push_back(ListEntry{});
}

// The build stops before a day of more reports than an entry can name, so every index fits.
ListEntry entryFor(const ReportNameList& reports, int index) {
    ListEntry entry;
    entry.report = index & static_cast<int>(kMaxEntryReports - 1);
    entry.summary = reports[static_cast<std::size_t>(index)].type() == 'X';
    return entry;
}

// Byte-wise unsigned order of the whole name (std::string compares its chars as unsigned);
// equal names keep their order of the name list.
void sortByName(const ReportNameList& reports, Indices& list) {
    std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
        return reports[static_cast<std::size_t>(a)].name < reports[static_cast<std::size_t>(b)].name;
    });
}

// Each track's reports begin at the top of a column, and the section ends at a column boundary.
void appendByTrack(const ReportNameList& reports, const Indices& list, std::vector<ListEntry>& out) {
    if (list.empty()) return;
    std::string_view track = reports[static_cast<std::size_t>(list.front())].trackCode();
    for (const int index : list) {
        const std::string_view code = reports[static_cast<std::size_t>(index)].trackCode();
        if (code != track) {
            padToColumn(out);
            track = code;
        }
        out.push_back(entryFor(reports, index));
    }
    padToColumn(out);
}

}  // namespace

void LimitFollowedPerformances(const WorkingFolder& folder, const ReportNameList& reports, const Options& options) {
    for (const ReportFile& report : reports)
        if (report.type() == 'E' && IsReportFollowed(report.name, options))
            LimitPerformances(folder, report, options.performanceLimit);
}

ReportListModel BuildReportList(const ReportNameList& reports, const Options& options) {
    if (reports.size() > kMaxEntryReports) throw std::length_error("the day has more reports than the list can hold");
    Indices a, b, e, x;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const ReportFile& report = reports[i];
        if (!IsReportFollowed(report.name, options)) continue;
        const int index = static_cast<int>(i);
        switch (report.type()) {
        case 'A': a.push_back(index); break;
        case 'B': b.push_back(index); break;
        case 'X': x.push_back(index); break;
        case 'E': e.push_back(index); break;
        default: break;  // other kinds of report are never listed
        }
    }
    sortByName(reports, b);
    sortByName(reports, e);
    sortByName(reports, a);

    ReportListModel list;
    appendByTrack(reports, b, list.entries);
    appendByTrack(reports, e, list.entries);

    // Beside each A report stands the last X report of its track in name-list order.
    std::unordered_map<std::string_view, int> partner;
    for (const int index : x) partner[reports[static_cast<std::size_t>(index)].trackCode()] = index;
    for (std::size_t run = 0; run < a.size(); run += kListColumnRows) {
        const std::size_t end = std::min(a.size(), run + kListColumnRows);
        for (std::size_t r = run; r < end; ++r) list.entries.push_back(entryFor(reports, a[r]));
        padToColumn(list.entries);
        for (std::size_t r = run; r < end; ++r) {
            const auto it = partner.find(reports[static_cast<std::size_t>(a[r])].trackCode());
            list.entries.push_back(it != partner.end() ? entryFor(reports, it->second) : ListEntry{});
        }
        padToColumn(list.entries);
    }

    // The list lives as long as the day is shown; on a large day it has thousands of entries,
    // most of them blank, so it keeps no room to grow.
    list.entries.shrink_to_fit();

    SetInitialChecks(list);
    const auto first =
        std::find_if(list.entries.begin(), list.entries.end(), [](const ListEntry& entry) { return !entry.blank(); });
    list.selected = first != list.entries.end() ? static_cast<int>(first - list.entries.begin()) : -1;
    return list;
}

SplitLimit LimitsForList(const Options& options) {
    return [&options](std::string_view name) -> std::optional<int> {
        if (name.empty() || name[0] != 'E' || !IsReportFollowed(name, options)) return std::nullopt;
        return options.performanceLimit;
    };
}

ReportNameList SplitReportTextForList(const WorkingFolder& folder, const Options& options) {
    return SplitReportText(folder, LimitsForList(options));
}

std::string_view ListText(const ReportNameList& reports, const ListEntry& entry) {
    if (entry.blank() || static_cast<std::size_t>(entry.report) >= reports.size()) return {};
    return reports[static_cast<std::size_t>(entry.report)].listText();
}

void SetInitialChecks(ReportListModel& list) {
    for (ListEntry& entry : list.entries) entry.checked = !entry.blank() && !entry.summary;
}

void RestoreMarksByName(ReportListModel& list, const ReportNameList& reports, const std::vector<ListEntry>& oldEntries,
                        std::string_view oldSelectedText) {
    // The last remembered entry of a text decides its mark; blank entries share the empty text.
    std::unordered_map<std::string_view, bool> marks;
    for (const ListEntry& old : oldEntries) marks[ListText(reports, old)] = old.checked;
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        ListEntry& entry = list.entries[i];
        const std::string_view text = ListText(reports, entry);
        const auto it = marks.find(text);
        if (it != marks.end()) entry.checked = it->second;
        if (text == oldSelectedText) list.selected = static_cast<int>(i);
    }
}

}  // namespace morvanta
