// SPDX-License-Identifier: MIT
// Cutting the performance lines of an E report to a number of past races per horse.
#pragma once

#include "intake/ReportFiles.h"

#include <string_view>

namespace morvanta {

/// Decides, line by line from the first line of an E report, which lines stay when each graph
/// keeps at most `limit` (clamped to 1..14) performance lines.
class PerformanceFilter {
public:
    explicit PerformanceFilter(int limit);
    /// Whether the next line of the report is kept.
    bool keep(std::string_view line);

private:
    int limit_;
    bool inGraph_ = false;
    int count_ = 0;
};

/// Rewrites the report file from its shadow copy, keeping at most `limit` (clamped to 1..14)
/// performance lines in each graph. Throws IoError; a missing shadow copy fails before the
/// report file is touched.
void LimitPerformances(const WorkingFolder& folder, const ReportFile& report, int limit);

}  // namespace morvanta
