// SPDX-License-Identifier: MIT
// Cutting the performance lines of an E report to a number of past races per horse.
#pragma once

#include "intake/ReportFiles.h"

namespace morvanta {

/// Rewrites the report file from its shadow copy, keeping at most `limit` (clamped to 1..14)
/// performance lines in each graph. Throws IoError; a missing shadow copy fails before the
/// report file is touched.
void LimitPerformances(const WorkingFolder& folder, const ReportFile& report, int limit);

}  // namespace morvanta
