// SPDX-License-Identifier: MIT
// The report list: which reports are shown, in which columns, checked or not, and which one is
// selected. The window only displays what this returns.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "catalogue/Options.h"
#include "intake/ReportFiles.h"

namespace morvanta {

/// One row of the list. A large day has thousands of rows, most of them blank padding, so a row
/// is one word: the report it shows and its marks; its text comes from the report's name.
struct ListEntry {
    std::int32_t report : 30 = -1;  ///< index into the ReportNameList, -1 for a blank entry
    bool checked : 1 = false;
    bool summary : 1 = false;  ///< an X report (a track's summary), which the rebuild leaves unchecked

    bool blank() const { return report < 0; }
};
static_assert(sizeof(ListEntry) == 4, "a list entry stays one word");

struct ReportListModel {
    std::vector<ListEntry> entries;  ///< columns of 15 rows: B, then E, then A beside X
    int selected = -1;               ///< entry index, -1 when the list is empty
};

/// Rows of one column of the list.
inline constexpr int kListColumnRows = 15;

/// What the list shows for `entry`: the first 15 characters of its report's name, "" for a
/// blank entry (or one whose report `reports` does not hold).
std::string_view ListText(const ReportNameList& reports, const ListEntry& entry);

/// Builds the list from the reports of the day; no file is read or written. Throws
/// std::length_error for a day of more reports than an entry can name.
ReportListModel BuildReportList(const ReportNameList& reports, const Options& options);

/// Passes every E report the options follow through LimitPerformances with the options' limit,
/// in the order of `reports`. Throws IoError; the reports before the failing one stay limited.
void LimitFollowedPerformances(const WorkingFolder& folder, const ReportNameList& reports, const Options& options);

/// The limits of the cut for the list of `options` (which must outlive it): each E report the
/// list shows is limited to the performance limit.
SplitLimit LimitsForList(const Options& options);

/// Cuts the report text as SplitReportText does, each E report the list of `options` shows
/// limited to their performance limit as it is cut: the files LimitFollowedPerformances would
/// leave after SplitReportText, each written once. Throws IoError.
ReportNameList SplitReportTextForList(const WorkingFolder& folder, const Options& options);

/// The rebuild's marks: every report checked except the X reports; blank entries unchecked.
void SetInitialChecks(ReportListModel& list);

/// After a rebuild, gives each entry the mark of the last old entry of the same text and
/// selects the last entry whose text is `oldSelectedText`; entries without a match keep theirs.
/// Old and new entries both name reports of `reports`.
void RestoreMarksByName(ReportListModel& list, const ReportNameList& reports, const std::vector<ListEntry>& oldEntries,
                        std::string_view oldSelectedText);

}  // namespace morvanta
