// SPDX-License-Identifier: MIT
// Cutting the report text into one file per report (with a shadow copy) and joining the files
// back at exit.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IoError.h"
#include "platform/WorkingFolder.h"

namespace morvanta {

/// The most reports a cut makes: ten times the largest real day. A text naming more is refused
/// (TooManyReports) and the cut's files are removed again: a few lines repeated by a lying
/// header would otherwise make a million files.
inline constexpr std::size_t kMostReports = 10000;

/// The failure of a cut whose text names more than kMostReports reports.
class TooManyReports : public IoError {
public:
    using IoError::IoError;
};

/// One report of the day's text and the two files that hold it.
struct ReportFile {
    std::string name;    ///< full report name: type letter, two characters, track code, the rest
    std::string file;    ///< its report file in the working folder (the name itself where free)
    std::string shadow;  ///< its shadow copy, which keeps the full text

    char type() const { return name.empty() ? '\0' : name[0]; }
    /// Characters 4 to 6 of the name (fewer when the name is shorter).
    std::string_view trackCode() const;
    /// What the report list shows: the first 15 characters of the name.
    std::string_view listText() const { return std::string_view(name).substr(0, 15); }
};

/// The name of the report a line of the day's text starts, or empty for a line that starts none.
std::string_view MarkerReportName(std::string_view line);

/// The reports in the order of their marker lines.
using ReportNameList = std::vector<ReportFile>;

/// The performance limit a report's file is cut with, for a report named so; none for its
/// full text.
using SplitLimit = std::function<std::optional<int>(std::string_view reportName)>;

/// Cuts Morvanta.TXT into report files and shadow copies, readable by nobody the text is not
/// readable by, and returns the reports; throws IoError. A report that `limitFor` gives a limit has its file written as LimitPerformances
/// would make it from the shadow copy, which holds the full text as always.
ReportNameList SplitReportText(const WorkingFolder& folder, const SplitLimit& limitFor = {});

/// Cuts the report text as it comes, piece by piece while the data file is decoded, into the
/// files SplitReportText makes of a Morvanta.TXT of the same bytes, each made with
/// `permissions` (those of the text's source at most: see PermissionsFrom). The room for them
/// is the caller's to make sure of. Until finish() has returned, the destructor removes every
/// file the cut made. Throws IoError.
class ReportTextCutter {
public:
    ReportTextCutter(const WorkingFolder& folder, unsigned permissions, const SplitLimit& limitFor = {});
    ~ReportTextCutter();
    ReportTextCutter(const ReportTextCutter&) = delete;
    ReportTextCutter& operator=(const ReportTextCutter&) = delete;

    /// The next piece of the text.
    void add(std::string_view piece);
    /// The end of the text: waits until every file is written and returns the reports.
    ReportNameList finish();

private:
    struct Cut;
    std::unique_ptr<Cut> cut_;
};

/// Joins the report files back into Morvanta.TXT (E reports from their shadow copies), readable
/// by nobody any of those files is not readable by, then deletes them. Does nothing when Morvanta.TXT is missing. Throws IoError; the old report text
/// and every report file stay as they were when it fails.
void RejoinReportFiles(const WorkingFolder& folder, const ReportNameList& reports);

}  // namespace morvanta
