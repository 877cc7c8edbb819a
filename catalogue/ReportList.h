// SPDX-License-Identifier: MIT
// The report list: which reports are shown, in which columns, checked or not, and which one is
// selected. The window only displays what this returns.
#pragma once

#include <string>
#include <vector>

#include "catalogue/Options.h"
#include "intake/ReportFiles.h"

namespace morvanta {

struct ListEntry {
    std::string text;  ///< the report's list text, or empty for a blank entry
    int report = -1;   ///< index into the ReportNameList, -1 for a blank entry
    bool checked = false;

    bool blank() const { return report < 0; }
};

struct ReportListModel {
    std::vector<ListEntry> entries;  ///< columns of 15 rows: B, then E, then A beside X
    int selected = -1;               ///< entry index, -1 when the list is empty
};

/// Rows of one column of the list.
inline constexpr int kListColumnRows = 15;

/// Builds the list from the reports of the day. While `limitPending` is set, every listed E
/// report is passed through LimitPerformances with the options' limit. Throws IoError.
ReportListModel BuildReportList(const WorkingFolder& folder, const ReportNameList& reports,
                                const Options& options, bool limitPending);

/// The rebuild's marks: every report checked except the X reports; blank entries unchecked.
void SetInitialChecks(ReportListModel& list);

/// After a rebuild, gives each entry the mark of the last old entry of the same text and
/// selects the last entry whose text is `oldSelectedText`; entries without a match keep theirs.
void RestoreMarksByName(ReportListModel& list, const std::vector<ListEntry>& oldEntries,
                        const std::string& oldSelectedText);

}  // namespace morvanta
